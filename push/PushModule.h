#pragma once

#include "push/PushTransports.h"

#include <memory>

// New network ends from the push module, loaded at the first call (as the mail socket module is).
// Nothing when the module cannot be loaded: the delivery then fails and is tried again later.
std::unique_ptr<HttpCall> openHttpCall();
std::unique_ptr<MqttLink> openMqttLink();
