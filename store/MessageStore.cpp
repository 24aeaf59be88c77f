#include "store/MessageStore.h"

#include "card/CardCommandQueue.h"
#include "platform/CardFolderChooser.h"
#include "platform/ProgramEnd.h"
#include "platform/Prompts.h"
#include "platform/VolumeLabels.h"

#include <QDir>

MessageStore::MessageStore(CardCommandQueue& commands, const VolumeLabels& labels, Prompts& prompts,
                           ProgramEnd& end)
    : MessageTable(kMessageTableSize), commands_(commands), labels_(labels), prompts_(prompts), end_(end) {}

bool MessageStore::LoadCardMessages(std::function<void()> then) {
    char drive = findCardDrive(labels_);
    // Without the card's volume the box says so; with a chooser it also offers 「フォルダを選ぶ…」, and a
    // chosen folder with the card's label is the card from now on. A folder with another label brings
    // the box back; OK or a cancelled chooser ends the program as without the choice.
    while (drive == 0) {
        const Prompts::Answer answer =
            prompts_.show(QStringLiteral("ソルナートT3が装着されていません。"), QStringLiteral("エラー"),
                          Prompts::Icon::Exclamation, chooser_ ? Prompts::Buttons::OkChooseFolder : Prompts::Buttons::Ok);
        std::optional<QString> folder;
        if (answer == Prompts::Answer::ChooseFolder)
            folder = chooser_->chooseCardFolder();
        if (!folder) {
            end_.endNow();
            return false;
        }
        if (adoptingLabels_->adoptCardFolder(*folder))
            drive = findCardDrive(labels_);
    }
    // One read of at most the header and 411 slots (about 49 KB), whatever the file's size: a
    // damaged or foreign file of a gigabyte must not take the program's memory with it.
    const QString root = labels_.rootPath(drive);
    commands_.readFile(QDir(root).filePath(QStringLiteral("MESSAGE.DAT")), cardfile::kLargestFile,
                       [this, root, then = std::move(then)](QByteArrayView file) {
                           loadFromBytes(file);
                           if (readingObserver_)
                               readingObserver_(root);
                           if (then)
                               then();
                       });
    return true;
}

void MessageStore::offerFolderChoice(CardFolderChooser& chooser, VolumeLabels& labels) {
    chooser_ = &chooser;
    adoptingLabels_ = &labels;
}

void MessageStore::loadFromBytes(QByteArrayView file) {
    MessageCount = static_cast<qint16>(cardfile::parseCardFile(file, header, MessageTable, &decoded_));
}
