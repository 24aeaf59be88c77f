#pragma once

#include "platform/UrlLauncher.h"

// The desktop's programs for URLs. On Windows the command registered for web pages
// (htmlfile\shell\open\command) or for mailto: (mailto\shell\open\command), split into program and
// arguments, the URL put in as one argument and the program started directly; a missing or empty
// command starts nothing. Elsewhere the desktop's URL handler (QDesktopServices).
class SystemUrlLauncher final : public UrlLauncher {
public:
    bool open(Handler handler, const QUrl& url) override;
};
