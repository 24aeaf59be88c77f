#pragma once

#include <QString>

// Message boxes with fixed texts, the way the program reports what the user must see.
class Prompts {
public:
    enum class Icon { None, Information, Exclamation, Question, Critical };
    // OkChooseFolder: OK and 「フォルダを選ぶ…」, which answers ChooseFolder.
    enum class Buttons { Ok, OkCancel, OkChooseFolder };
    enum class Answer { Ok, Cancel, ChooseFolder };

    virtual ~Prompts() = default;
    virtual Answer show(const QString& text, const QString& caption, Icon icon, Buttons buttons) = 0;
};
