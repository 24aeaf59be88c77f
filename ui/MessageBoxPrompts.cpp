/*
 * Asks a question in a modal message box and turns the button pressed into an answer. The box
 * lives on the stack, and exec() holds the caller until the user has replied. The icon mapping is
 * a free function, shared with the boxes that do not block.
 */
#include "ui/MessageBoxPrompts.h"

#include <QMessageBox>
#include <QPushButton>

void setBoxIcon(QMessageBox& box, Prompts::Icon icon) {
    using Icon = Prompts::Icon;
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    }
}

Prompts::Answer MessageBoxPrompts::show(const QString& text, const QString& caption, Icon icon, Buttons buttons) {
    QMessageBox box(parent_);
    box.setText(text);
    box.setWindowTitle(caption);
    setBoxIcon(box, icon);
    QPushButton* chooseFolder = nullptr;
    if (buttons == Buttons::OkCancel) {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    if (buttons == Buttons::OkChooseFolder) {
        chooseFolder = box.addButton(QStringLiteral("フォルダを選ぶ…"), QMessageBox::ActionRole);
        box.setDefaultButton(QMessageBox::Ok);
    }
    const int result = box.exec();
    // This test must come before the result is read: exec() returns no standard button value for
    // an added button, so the folder choice would otherwise come out as Cancel.
    if (chooseFolder && box.clickedButton() == chooseFolder)
        return Answer::ChooseFolder;
    return result == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}
