#pragma once

#include "platform/ProgramEnd.h"
#include "platform/Prompts.h"

#include <deque>
#include <functional>
#include <vector>

// Answers message boxes for a test and remembers what they said.
class PromptRecorder final : public Prompts {
public:
    struct Shown {
        QString text;
        QString caption;
        Icon icon;
        Buttons buttons;
    };

    Answer show(const QString& text, const QString& caption, Icon icon, Buttons buttons) override {
        shown.push_back({text, caption, icon, buttons});
        if (whileShown)
            whileShown();
        if (answers.empty())
            return Answer::Ok;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }

    std::vector<Shown> shown;
    std::deque<Answer> answers; // given in order; Ok once they run out
    std::function<void()> whileShown; // runs while a box is open, before it is answered
};

// Records an early end of the program instead of ending the test.
class RecordingProgramEnd final : public ProgramEnd {
public:
    void endNow() override { ended_ = true; }
    bool ended() const { return ended_; }

private:
    bool ended_ = false;
};
