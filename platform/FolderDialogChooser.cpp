#include "platform/FolderDialogChooser.h"

#include <QFileDialog>
#include <QStandardPaths>

std::optional<QString> FolderDialogChooser::chooseCardFolder() {
    // Removable volumes appear under /media or /run/media; the home folder is where a simulated card
    // usually lies. The chooser starts at the home folder and shows both in its side panel.
    const QString folder = QFileDialog::getExistingDirectory(
        parent_, QStringLiteral("カードのフォルダを選ぶ"), QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}
