#pragma once

#include "platform/SecretStore.h"

#include <QObject>

// The desktop's keyring through QtKeychain, under the service name "Vorlix": the keyring module's
// implementation of SecretStore.
class KeychainSecretStore final : public QObject, public SecretStore {
    Q_OBJECT
public:
    static inline const QString kService = QStringLiteral("Vorlix");

    explicit KeychainSecretStore(QObject* parent = nullptr) : QObject(parent) {}

    void readSecret(const QString& key, std::function<void(Status, const QString&)> done) override;
    void writeSecret(const QString& key, const QString& secret, std::function<void(Status)> done) override;
    void deleteSecret(const QString& key, std::function<void(Status)> done) override;
};
