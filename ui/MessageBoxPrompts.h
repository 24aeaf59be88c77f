#pragma once

#include "platform/Prompts.h"

class QMessageBox;
class QWidget;

// A box's icon for the program's icon names; the notices' boxes show the same.
void setBoxIcon(QMessageBox& box, Prompts::Icon icon);

// Message boxes through QMessageBox, modal to the given window.
class MessageBoxPrompts final : public Prompts {
public:
    explicit MessageBoxPrompts(QWidget* parent = nullptr) : parent_(parent) {}
    // The window the boxes are modal to and centred on (not the QObject parent).
    void setBoxParent(QWidget* window) { parent_ = window; }
    Answer show(const QString& text, const QString& caption, Icon icon, Buttons buttons) override;

private:
    QWidget* parent_;
};
