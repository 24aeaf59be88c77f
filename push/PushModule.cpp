/*
 * Finds the push module's three exports by their C names and calls them, handing back owned
 * network ends, or null or false when a lookup yields nothing.
 */
#include "push/PushModule.h"

#include "platform/ProgramModule.h"

namespace {
const QString kModule = QStringLiteral("vorlix-push");
}

std::unique_ptr<HttpCall> openHttpCall() {
    using Create = HttpCall* (*)();
    // The cast is unchecked, so Create must keep matching the export's declared signature.
    if (auto create = reinterpret_cast<Create>(resolveModuleFunction(kModule, kCreateHttpCall)))
        return std::unique_ptr<HttpCall>(create());
    return nullptr;
}

std::unique_ptr<MqttLink> openMqttLink() {
    using Create = MqttLink* (*)();
    if (auto create = reinterpret_cast<Create>(resolveModuleFunction(kModule, kCreateMqttLink)))
        return std::unique_ptr<MqttLink>(create());
    return nullptr;
}

std::future<bool> preparePushModule() {
    // Without the async policy the work could be deferred and run on the thread that waits for the
    // future.
    return std::async(std::launch::async, [] {
        using Prepare = bool (*)();
        auto prepare = reinterpret_cast<Prepare>(resolveModuleFunction(kModule, kPreparePush));
        return prepare && prepare();
    });
}
