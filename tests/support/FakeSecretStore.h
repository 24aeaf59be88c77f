#pragma once

#include "platform/SecretStore.h"

#include <QMap>

// A keyring for tests: answers at once from a map, or as a desktop without any keyring does.
class FakeSecretStore final : public SecretStore {
public:
    bool available = true;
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
        secrets.insert(key, secret);
        done(Status::Ok);
    }
};
