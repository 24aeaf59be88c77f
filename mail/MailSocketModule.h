#pragma once

#include "mail/MailSocket.h"

#include <future>
#include <memory>

// A new socket from the mail socket module, which is loaded at the first call: from the program's own
// folder (a build, Windows), then from the program's library folder (an installed program), then by
// its name. Nothing when the module cannot be loaded: the mail then fails as without a socket. The
// module once found is not looked for again.
std::unique_ptr<MailSocket> openMailSocket();

// Loads the mail socket module and its TLS library and makes a first socket on a thread of its own,
// so that the first mail's attempt does not pay for them on the window thread. The future is ready
// when that is done (it waits for it when destroyed); false when the module or TLS is missing, which
// the first mail then reports as it always does.
std::future<bool> prepareMailSocket();
