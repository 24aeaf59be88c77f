#include "mail/Outbox.h"

#include "platform/FileSaver.h"

Outbox::Outbox(QString folder) : Outbox(std::move(folder), FileSaver::system()) {
}

Outbox::Outbox(QString folder, FileSaver& saver) : folder_(std::move(folder), kSuffix, saver) {
}

Outbox::Loaded Outbox::load() {
    Loaded loaded;
    for (const QString& name : folder_.entries()) {
        const DataFileRead file = folder_.read(name, OutboxMail::kMaxFileBytes);
        QString why;
        std::optional<OutboxMail> mail;
        if (file.ok())
            mail = OutboxMail::fromJson(file.bytes, &why);
        else
            why = unreadableText(name, file.outcome, OutboxMail::kMaxFileBytes);
        if (mail && mail->id + kSuffix != name) {
            why = QStringLiteral("its id is not its name");
            mail.reset();
        }
        if (mail) {
            loaded.mails.append(std::move(*mail));
            continue;
        }
        loaded.damaged.append({name, why});
        folder_.moveAside(name);
    }
    return loaded;
}

QList<CardMessageKey> Outbox::failedMessages() const {
    QList<CardMessageKey> keys;
    for (const QString& name : folder_.failedEntries()) {
        const DataFileRead file = folder_.readFailed(name, OutboxMail::kMaxFileBytes);
        if (!file.ok())
            continue;
        if (const std::optional<OutboxMail> mail = OutboxMail::fromJson(file.bytes))
            keys.append(mail->message);
    }
    return keys;
}
