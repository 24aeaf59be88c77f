#pragma once

#include "platform/Notices.h"

#include <vector>

// Records the notices a test's code reports. Like a box nobody answers, a notice never returns an
// answer: what the code does next cannot depend on one.
class NoticeRecorder final : public Notices {
public:
    struct Shown {
        QString text;
        QString caption;
        Prompts::Icon icon;
    };

    void notify(const QString& text, const QString& caption, Prompts::Icon icon) override {
        shown.push_back({text, caption, icon});
    }

    std::vector<Shown> shown;
};
