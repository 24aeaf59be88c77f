#include "mail/MailSocketModule.h"

#include "platform/ProgramModule.h"

#include <mutex>

namespace {

using Create = MailSocket* (*)();
using Prepare = bool (*)();

// The module's functions, looked up once found: the search through its places (a load of each
// file tried) is not made again at every mail. A module not found is looked for again next time.
struct MailSocketModule {
    std::mutex mutex;
    Create create = nullptr;
    Prepare prepare = nullptr;

    bool find() {
        const std::lock_guard lock(mutex);
        if (!create) {
            const QString name = QStringLiteral("vorlix-mailsocket");
            create = reinterpret_cast<Create>(resolveModuleFunction(name, kCreateMailSocket));
            if (create)
                prepare = reinterpret_cast<Prepare>(resolveModuleFunction(name, kPrepareMailSocket));
        }
        return create != nullptr;
    }
};

MailSocketModule& mailSocketModule() {
    static MailSocketModule module;
    return module;
}

} // namespace

std::unique_ptr<MailSocket> openMailSocket() {
    MailSocketModule& module = mailSocketModule();
    if (!module.find())
        return nullptr;
    return std::unique_ptr<MailSocket>(module.create());
}

std::future<bool> prepareMailSocket() {
    return std::async(std::launch::async, [] {
        MailSocketModule& module = mailSocketModule();
        return module.find() && module.prepare && module.prepare();
    });
}
