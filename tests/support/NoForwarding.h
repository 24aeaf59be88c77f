#pragma once

#include "mail/MessageForwarder.h"

// Mail forwarding that forwards nothing: the benchmarks measure the card and the windows.
struct NoForwarding final : MessageForwarder {
    void ForwardIfMail(const QString&) override {}
};
