#pragma once

#include <memory>

// Builds the program's objects once, in order, and runs the main window.
class Application final {
public:
    Application();
    ~Application();
    // Start-up; false when the program ended early.
    bool start();

private:
    void connectProgramEnd();
    void startForwardingRules();

    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Loads Qt's Japanese translations so that standard buttons read as on a Japanese system.
void installJapaneseTranslations();

// The desktop's style as the program uses it (see ProgramStyle); before the first window is made.
void installProgramStyle();
