#pragma once

#include <QUrl>

// Opens a URL in the desktop's program for it: web pages in the browser, mailto: in the mailer. The
// URL reaches that program as one argument, and no shell sees it.
class UrlLauncher {
public:
    enum class Handler { WebBrowser, Mailer };

    virtual ~UrlLauncher() = default;
    // False when no program could be started (none registered, or it failed to start).
    virtual bool open(Handler handler, const QUrl& url) = 0;
};
