/*
 * Finds the socket module's exports by name at run time and calls them through typed pointers; an
 * unresolved one yields nullptr or false.
 */
#include "mail/MailSocketModule.h"

#include "platform/ProgramModule.h"

namespace {
const QString kModule = QStringLiteral("vorlix-mailsocket");
}

std::unique_ptr<MailSocket> openMailSocket() {
    using Create = MailSocket* (*)();
    if (auto create = reinterpret_cast<Create>(resolveModuleFunction(kModule, kCreateMailSocket)))
        return std::unique_ptr<MailSocket>(create());
    return nullptr;
}

std::future<bool> prepareMailSocket() {
    // Without launch::async the work could be deferred to the caller's get().
    return std::async(std::launch::async, [] {
        using Prepare = bool (*)();
        auto prepare = reinterpret_cast<Prepare>(resolveModuleFunction(kModule, kPrepareMailSocket));
        return prepare && prepare();
    });
}
