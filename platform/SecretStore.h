#pragma once

#include <QString>

#include <functional>

// Secrets (the mail password, the forwarding rules' tokens and passwords) kept by the desktop's keyring: the
// Secret Service on Linux, the Credential Manager on Windows. The answers come later, on the window thread; a
// secret never reaches the settings file or a log.
class SecretStore {
public:
    enum class Status {
        Ok,
        NotFound,    // the keyring works and holds nothing under the key
        Unavailable, // no keyring can be reached (no Secret Service, no D-Bus session)
        Failed,      // the keyring refused (locked, the user said no)
    };

    virtual ~SecretStore() = default;
    virtual void readSecret(const QString& key, std::function<void(Status, const QString&)> done) = 0;
    virtual void writeSecret(const QString& key, const QString& secret, std::function<void(Status)> done) = 0;
    // Removes the secret under the key. Ok: nothing is left under it (also when nothing was there).
    virtual void deleteSecret(const QString& key, std::function<void(Status)> done) = 0;
};
