#pragma once

#include "displays/ExternalDisplays.h"

#include <QObject>
#include <QPointer>
#include <functional>

class Channels;
class DisplayWindow;
class Settings;
class QWidget;

// The four display windows and their feed. At most one window is open at a time: opening one
// closes the others first; opening the one that is open only brings it forward, and its feed,
// index and timer run on undisturbed.
class DisplayWindows final : public QObject {
    Q_OBJECT
public:
    enum class Form {
        SmallBoard, // Form2
        LargeBoard, // Form4
        SmallPanel, // Form6
        LargePanel, // Form1
    };

    // `listLineCount` tells how many lines the message list holds; `opened` hears of every window
    // that opens (the main window closes them at exit).
    DisplayWindows(const Channels& channels, const Settings& settings, std::function<int()> listLineCount,
                   std::function<void(QWidget*)> opened, QObject* parent = nullptr);
    ~DisplayWindows() override;

    // Shows the form's window, loading it first when it is not open.
    DisplayWindow* open(Form form);
    // Closes whichever display window is open.
    void closeAll();
    // The open display window; nullptr when none is.
    DisplayWindow* current() const;
    Form currentForm() const { return form_; }

    ExternalDisplays& feed() { return displays_; }

private:
    ExternalDisplays displays_;
    std::function<void(QWidget*)> opened_;
    QPointer<DisplayWindow> window_;
    Form form_ = Form::SmallBoard;
};
