#pragma once

#include "platform/SecretStore.h"

#include <memory>

// The desktop's keyring as the program reaches it: the keyring module (QtKeychain, with the D-Bus
// and Secret Service code it brings) is loaded at the first secret asked for or stored, so a program
// without a mail login does not load it. Without the module every request answers Unavailable, as
// a desktop without a keyring does.
class DesktopKeyring final : public SecretStore {
public:
    explicit DesktopKeyring(QString module = QStringLiteral("vorlix-keyring"));
    ~DesktopKeyring() override;

    void readSecret(const QString& key, std::function<void(Status, const QString&)> done) override;
    void writeSecret(const QString& key, const QString& secret, std::function<void(Status)> done) override;
    void deleteSecret(const QString& key, std::function<void(Status)> done) override;

private:
    // The module's keyring, loaded at the first call; null when the module is missing.
    SecretStore* keyring();

    QString module_;
    bool loaded_ = false;
    std::unique_ptr<SecretStore> keyring_;
};

// The C name of the keyring module's one export: SecretStore* vorlixCreateSecretStore().
inline constexpr const char* kCreateSecretStore = "vorlixCreateSecretStore";
