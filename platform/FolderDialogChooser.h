#pragma once

#include "platform/CardFolderChooser.h"

class QWidget;

// The desktop's folder chooser, modal to the given window.
class FolderDialogChooser final : public CardFolderChooser {
public:
    explicit FolderDialogChooser(QWidget* parent = nullptr) : parent_(parent) {}
    std::optional<QString> chooseCardFolder() override;

private:
    QWidget* parent_;
};
