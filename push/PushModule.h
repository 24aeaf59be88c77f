#pragma once

#include "push/PushTransports.h"

#include <future>
#include <memory>

// New network ends from the push module, loaded at the first call (as the mail socket module is).
// Nothing when the module cannot be loaded: the delivery then fails and is tried again later.
std::unique_ptr<HttpCall> openHttpCall();
std::unique_ptr<MqttLink> openMqttLink();

// Loads the push module and Qt's TLS backend on a thread of their own, so that the first https://
// webhook does not pay for them on the window thread. The future is ready when that is done (it
// waits for it when destroyed); false when the module or TLS is missing.
std::future<bool> preparePushModule();
