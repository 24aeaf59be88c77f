#pragma once

#include "platform/SecretStore.h"

#include <QObject>
#include <QString>

#include <functional>

class Notices;

// The password of the mail login: read from the keyring at start, kept in memory for the run, and
// written back when the user enters a new one. Without a keyring the user is told once and the
// password typed in lives in memory only, so it is asked for again at the next start.
class MailPassword final : public QObject {
    Q_OBJECT
public:
    static inline const QString kNoKeyring = QStringLiteral(
        "パスワードを保存できるキーリングが見つかりません。パスワードはこの実行の間だけメモリに保持し、"
        "起動のたびに入力していただく必要があります。");

    MailPassword(SecretStore& store, Notices& notices, QObject* parent = nullptr);

    // The key of a login in the keyring: "smtp:" + user + "@" + server.
    static QString keyOf(const QString& user, const QString& server);

    // Start-up: reads the password of `user` at `server` (nothing when there is no user).
    void load(const QString& user, const QString& server);
    // A password the user entered: kept, and stored in the keyring when there is one.
    void set(const QString& user, const QString& server, const QString& password);

    const QString& password() const { return password_; }
    // The password must be typed in: no keyring, or it holds none for the login.
    bool needsEntry() const { return needsEntry_; }

signals:
    void changed(const QString& password);
    // The keyring has answered at start and holds no password for the login.
    void entryNeeded();

private:
    void noKeyring();

    SecretStore& store_;
    Notices& notices_;
    QString password_;
    bool needsEntry_ = false;
    bool noKeyringShown_ = false;
};
