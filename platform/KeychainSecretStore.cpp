/*
 * Keeps secrets in the desktop keyring by starting one QtKeychain job per read, write or delete.
 * The outcome arrives through the job's finished signal, where the library's error code is turned
 * into a store status and handed to the caller's callback. An exported factory function creates
 * the store for code that loads this library at run time.
 */
#include "platform/KeychainSecretStore.h"

#include <qt6keychain/keychain.h>

namespace {

SecretStore::Status statusOf(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError:
        return SecretStore::Status::Ok;
    case QKeychain::EntryNotFound:
        return SecretStore::Status::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return SecretStore::Status::Unavailable;
    case QKeychain::OtherError:
        // What QtKeychain reports when no D-Bus session or Secret Service answers.
        return SecretStore::Status::Unavailable;
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        break;
    }
    // Reached by the refusals and the failed deletion above, and by a code the switch does not
    // list, as it has no default.
    return SecretStore::Status::Failed;
}

} // namespace

void KeychainSecretStore::readSecret(const QString& key, std::function<void(Status, const QString&)> done) {
    auto* job = new QKeychain::ReadPasswordJob(kService, this);
    job->setAutoDelete(true);
    job->setKey(key);
    // The store is both the job's parent and the connection's context, so destroying it drops a
    // pending request without calling its callback.
    connect(job, &QKeychain::Job::finished, this, [done = std::move(done)](QKeychain::Job* j) {
        const auto* read = static_cast<QKeychain::ReadPasswordJob*>(j);
        // Text is passed on success only; an empty string alone does not tell a failure from an
        // empty secret, the status does.
        done(statusOf(read->error()), read->error() == QKeychain::NoError ? read->textData() : QString());
    });
    job->start();
}

void KeychainSecretStore::writeSecret(const QString& key, const QString& secret,
                                      std::function<void(Status)> done) {
    auto* job = new QKeychain::WritePasswordJob(kService, this);
    job->setAutoDelete(true);
    job->setKey(key);
    job->setTextData(secret);
    connect(job, &QKeychain::Job::finished, this,
            [done = std::move(done)](QKeychain::Job* j) { done(statusOf(j->error())); });
    job->start();
}

// The same service and key as the reads and writes, so the entry removed is the one they reach.
void KeychainSecretStore::deleteSecret(const QString& key, std::function<void(Status)> done) {
    auto* job = new QKeychain::DeletePasswordJob(kService, this);
    job->setAutoDelete(true);
    job->setKey(key);
    connect(job, &QKeychain::Job::finished, this, [done = std::move(done)](QKeychain::Job* j) {
        // Nothing under the key is what was asked for.
        done(j->error() == QKeychain::EntryNotFound ? Status::Ok : statusOf(j->error()));
    });
    job->start();
}

extern "C" Q_DECL_EXPORT SecretStore* vorlixCreateSecretStore() {
    // Created without a parent, so the caller owns it.
    return new KeychainSecretStore;
}
