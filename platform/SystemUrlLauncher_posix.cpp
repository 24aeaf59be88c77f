#include "platform/SystemUrlLauncher.h"

#include <QDesktopServices>

bool SystemUrlLauncher::open(Handler handler, const QUrl& url) {
    // The desktop's handler for the URL's scheme receives the encoded URL as its one argument.
    Q_UNUSED(handler);
    return QDesktopServices::openUrl(url);
}
