#include "store/MessageStore.h"

#include "card/CardCommandQueue.h"
#include "platform/ProgramEnd.h"
#include "platform/Prompts.h"
#include "platform/VolumeLabels.h"

#include <QDir>

MessageStore::MessageStore(CardCommandQueue& commands, const VolumeLabels& labels, Prompts& prompts,
                           ProgramEnd& end)
    : MessageTable(kMessageTableSize), commands_(commands), labels_(labels), prompts_(prompts), end_(end) {}

bool MessageStore::LoadCardMessages(std::function<void()> then) {
    const char drive = findCardDrive(labels_);
    if (drive == 0) {
        prompts_.show(QStringLiteral("ソルナートT3が装着されていません。"), QStringLiteral("エラー"),
                      Prompts::Icon::Exclamation, Prompts::Buttons::Ok);
        end_.endNow();
        return false;
    }
    // One read of at most the header and 411 slots (about 49 KB), whatever the file's size: a
    // damaged or foreign file of a gigabyte must not take the program's memory with it.
    commands_.readFile(QDir(labels_.rootPath(drive)).filePath(QStringLiteral("MESSAGE.DAT")), cardfile::kLargestFile,
                       [this, then = std::move(then)](QByteArrayView file) {
                           loadFromBytes(file);
                           if (then)
                               then();
                       });
    return true;
}

void MessageStore::loadFromBytes(QByteArrayView file) {
    MessageCount = static_cast<qint16>(cardfile::parseCardFile(file, header, MessageTable, &decoded_));
}
