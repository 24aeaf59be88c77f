/*
 * Holds one login password in memory, backed by a secret store that answers through callbacks. For
 * a login with a user, the answer to load() ends in either changed or entryNeeded. set() announces
 * the password first and stores it afterwards, so listeners have it whether or not the store keeps
 * it.
 */
#include "mail/MailPassword.h"

#include "platform/Notices.h"

#include <QPointer>

MailPassword::MailPassword(SecretStore& store, Notices& notices, QObject* parent)
    : QObject(parent), store_(store), notices_(notices) {
}

QString MailPassword::keyOf(const QString& user, const QString& server) {
    // Blanks around either part are dropped: " bob " at "mx" gives "smtp:bob@mx".
    return u"smtp:" + user.trimmed() + u'@' + server.trimmed();
}

void MailPassword::noKeyring() {
    needsEntry_ = true;
    // Both load() and set() can end here; the flag keeps the second from showing the box again.
    if (noKeyringShown_)
        return;
    noKeyringShown_ = true;
    notices_.notify(kNoKeyring, QStringLiteral("Vorlix"), Prompts::Icon::Exclamation);
}

void MailPassword::load(const QString& user, const QString& server) {
    if (user.trimmed().isEmpty())
        return;
    QPointer<MailPassword> self(this);
    store_.readSecret(keyOf(user, server), [self](SecretStore::Status status, const QString& secret) {
        // An answer that comes after this object is destroyed finds a null pointer and is dropped.
        if (!self)
            return;
        switch (status) {
        case SecretStore::Status::Ok:
            self->password_ = secret;
            self->needsEntry_ = false;
            emit self->changed(secret);
            return;
        case SecretStore::Status::Unavailable:
            self->noKeyring();
            break;
        case SecretStore::Status::NotFound:
        case SecretStore::Status::Failed:
            self->needsEntry_ = true;
            break;
        }
        emit self->entryNeeded();
    });
}

void MailPassword::set(const QString& user, const QString& server, const QString& password) {
    password_ = password;
    emit changed(password);
    QPointer<MailPassword> self(this);
    store_.writeSecret(keyOf(user, server), password, [self](SecretStore::Status status) {
        if (!self)
            return;
        if (status == SecretStore::Status::Ok)
            self->needsEntry_ = false;
        else if (status == SecretStore::Status::Unavailable)
            self->noKeyring();
    });
}
