#pragma once

#include <QString>

// Message boxes with fixed texts, the way the program reports what the user must see.
class Prompts {
public:
    enum class Icon { None, Information, Exclamation, Question, Critical };
    enum class Buttons { Ok, OkCancel };
    enum class Answer { Ok, Cancel };

    virtual ~Prompts() = default;
    virtual Answer show(const QString& text, const QString& caption, Icon icon, Buttons buttons) = 0;
};
