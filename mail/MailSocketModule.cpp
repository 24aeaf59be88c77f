#include "mail/MailSocketModule.h"

#include "platform/ProgramModule.h"

std::unique_ptr<MailSocket> openMailSocket() {
    using Create = MailSocket* (*)();
    if (auto create = reinterpret_cast<Create>(
            resolveModuleFunction(QStringLiteral("vorlix-mailsocket"), kCreateMailSocket)))
        return std::unique_ptr<MailSocket>(create());
    return nullptr;
}
