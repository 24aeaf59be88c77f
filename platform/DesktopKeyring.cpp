/*
 * Passes each secret request on to the keyring made by a module, and answers Unavailable itself
 * when there is none. All three requests go through keyring(), which does the loading.
 */
#include "platform/DesktopKeyring.h"

#include "platform/ProgramModule.h"

DesktopKeyring::DesktopKeyring(QString module) : module_(std::move(module)) {
}

DesktopKeyring::~DesktopKeyring() = default;

SecretStore* DesktopKeyring::keyring() {
    if (!loaded_) {
        // Set before the try, so a missing module is looked for once and not at each request.
        loaded_ = true;
        using Create = SecretStore* (*)();
        // The cast must match the export's signature; the store it returns is owned here from then
        // on.
        if (auto create = reinterpret_cast<Create>(resolveModuleFunction(module_, kCreateSecretStore)))
            keyring_.reset(create());
    }
    return keyring_.get();
}

void DesktopKeyring::readSecret(const QString& key, std::function<void(Status, const QString&)> done) {
    if (SecretStore* k = keyring())
        return k->readSecret(key, std::move(done));
    done(Status::Unavailable, QString());
}

void DesktopKeyring::writeSecret(const QString& key, const QString& secret,
                                 std::function<void(Status)> done) {
    if (SecretStore* k = keyring())
        return k->writeSecret(key, secret, std::move(done));
    done(Status::Unavailable);
}

void DesktopKeyring::deleteSecret(const QString& key, std::function<void(Status)> done) {
    if (SecretStore* k = keyring())
        return k->deleteSecret(key, std::move(done));
    done(Status::Unavailable);
}
