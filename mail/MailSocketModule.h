#pragma once

#include "mail/MailSocket.h"

#include <memory>

// A new socket from the mail socket module, which is loaded at the first call: from the program's own
// folder (a build, Windows), then from the program's library folder (an installed program), then by
// its name. Nothing when the module cannot be loaded: the mail then fails as without a socket.
std::unique_ptr<MailSocket> openMailSocket();
