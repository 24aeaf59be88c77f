/*
 * Keeps one open box per caption and text, found through a hash that the box's finished signal
 * clears again. A repeat while the box is visible only raises its count, so the second notice
 * shows 2.
 */
#include "ui/MessageBoxNotices.h"

#include "ui/MessageBoxPrompts.h"

#include <QMessageBox>

#include <utility>

// The table is emptied first, so nothing that runs during the deletions can change the hash being
// walked. A box already gone leaves a null pointer, which delete ignores.
MessageBoxNotices::~MessageBoxNotices() {
    const QHash<QString, Open> boxes = std::exchange(open_, {});
    for (const Open& o : boxes)
        delete o.box.data();
}

QString MessageBoxNotices::repeatText(int count) {
    return QStringLiteral("同じ通知がこれまでに %1 回ありました。").arg(count);
}

void MessageBoxNotices::notify(const QString& text, const QString& caption, Prompts::Icon icon) {
    const QString key = caption + u'\n' + text;
    auto it = open_.find(key);
    if (it != open_.end() && it->box && it->box->isVisible()) {
        ++it->count;
        it->box->setInformativeText(repeatText(it->count));
        return;
    }
    auto* box = new QMessageBox(parent_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setText(text);
    box->setWindowTitle(caption);
    setBoxIcon(*box, icon);
    box->setStandardButtons(QMessageBox::Ok);
    // Answered: the next notice of this kind opens a box of its own.
    connect(box, &QDialog::finished, this, [this, key, box] {
        // Comparing the box keeps a late signal from an older one from removing a newer entry
        // under the same key.
        if (auto done = open_.find(key); done != open_.end() && done->box == box)
            open_.erase(done);
    });
    open_.insert(key, Open{box, 1});
    box->show();
}
