#pragma once

#include "platform/SecretStore.h"

#include <QMap>

// A keyring for tests: answers at once from a map, or as a desktop without any keyring does, or as
// a keyring that refuses to change (locked, the user said no).
class FakeSecretStore final : public SecretStore {
public:
    bool available = true;
    bool refuseWrites = false;
    bool refuseDeletes = false;
    QMap<QString, QString> secrets;

    void readSecret(const QString& key, std::function<void(Status, const QString&)> done) override {
        if (!available)
            return done(Status::Unavailable, {});
        if (!secrets.contains(key))
            return done(Status::NotFound, {});
        done(Status::Ok, secrets.value(key));
    }
    void writeSecret(const QString& key, const QString& secret, std::function<void(Status)> done) override {
        if (!available)
            return done(Status::Unavailable);
        if (refuseWrites)
            return done(Status::Failed);
        secrets.insert(key, secret);
        done(Status::Ok);
    }
    void deleteSecret(const QString& key, std::function<void(Status)> done) override {
        if (!available)
            return done(Status::Unavailable);
        if (refuseDeletes)
            return done(Status::Failed);
        secrets.remove(key);
        done(Status::Ok);
    }
};
