#include "store/MessageStore.h"

#include "card/CardConnection.h"
#include "platform/ProgramEnd.h"
#include "platform/Prompts.h"
#include "platform/VolumeLabels.h"

#include <QDir>
#include <QFile>

MessageStore::MessageStore(CardConnection& card, const VolumeLabels& labels, Prompts& prompts, ProgramEnd& end)
    : MessageTable(kMessageTableSize), card_(card), labels_(labels), prompts_(prompts), end_(end) {}

bool MessageStore::LoadCardMessages() {
    const char drive = findCardDrive(labels_);
    if (drive == 0) {
        prompts_.show(QStringLiteral("ソルナートT3が装着されていません。"), QStringLiteral("エラー"),
                      Prompts::Icon::Exclamation, Prompts::Buttons::Ok);
        end_.endNow();
        return false;
    }
    card_.SendPagerCommand(CardConnection::RefreshFileCommand, CardConnection::RefreshSubCode, 0,
                           CardConnection::Pause::Short);

    // One read of at most the header and 411 slots (about 49 KB), whatever the file's size: a
    // damaged or foreign file of a gigabyte must not take the program's memory with it.
    QFile file(QDir(labels_.rootPath(drive)).filePath(QStringLiteral("MESSAGE.DAT")));
    if (!file.open(QIODevice::ReadOnly)) {
        loadFromBytes({});
        return true;
    }
    const QByteArray bytes = file.read(cardfile::kLargestFile);
    loadFromBytes(bytes);
    return true;
}

void MessageStore::loadFromBytes(QByteArrayView file) {
    MessageCount = static_cast<qint16>(cardfile::parseCardFile(file, header, MessageTable));
}
