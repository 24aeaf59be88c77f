/*
 * Creates an editor on demand and brings an open one forward instead of making a second. The show
 * methods go through present, which keeps the window in a QPointer that turns null once the window
 * is destroyed; they differ in the factory they hand over. The address book object lives here and
 * is passed to each new address editor.
 */
#include "editors/EditorWindows.h"

#include "channels/Favorites.h"
#include "editors/frmAddress.h"
#include "editors/frmIndex.h"
#include "editors/frmSetting.h"
#include "editors/frmSign.h"
#include "mail/MailText.h"

#include <QDir>

// book_ takes the folder from s_ because services has been moved from by then; s_ must stay
// declared before book_.
EditorWindows::EditorWindows(EditorServices services, QWidget* window)
    : QObject(window), s_(std::move(services)), window_(window), book_(s_.folder) {
}

frmSetting* EditorWindows::settingsDialog() const {
    return setting_;
}
frmIndex* EditorWindows::favoritesEditor() const {
    return index_;
}
frmAddress* EditorWindows::addressBookEditor() const {
    return address_;
}
frmSign* EditorWindows::signatureEditor() const {
    return sign_;
}

QString EditorWindows::dataFile(const QString& name) const {
    return s_.folder.isEmpty() ? name : QDir(s_.folder).filePath(name);
}

template <typename Window>
Window* EditorWindows::present(QPointer<Window>& open, const std::function<Window*()>& make) {
    // Only a missing window is made and registered, so repeated requests do not register it again.
    if (!open) {
        open = make();
        if (s_.registerWindow)
            s_.registerWindow(open);
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

frmSetting* EditorWindows::showSettings() {
    return present<frmSetting>(setting_, [this] {
        // Stays empty when no handler is set as the dialog is built. The lambda reads setting_
        // when it is called, since present fills it only after this factory has returned.
        std::function<void(MailServerDetails&)> openMailServer;
        if (mailServer_.open)
            openMailServer = [this](MailServerDetails& pending) { mailServer_.open(setting_, pending); };
        return new frmSetting(s_.settings, s_.prompts,
                              {s_.closeDisplayWindows, [this] { showSignature(); }, openMailServer,
                               mailServer_.storePassword},
                              window_);
    });
}

frmIndex* EditorWindows::showFavorites() {
    return present<frmIndex>(index_, [this] {
        return new frmIndex(s_.favorites, s_.tree, dataFile(favoritesfile::kFileName), s_.prompts, window_);
    });
}

frmAddress* EditorWindows::showAddressBook() {
    return present<frmAddress>(address_, [this] { return new frmAddress(book_, s_.prompts, window_); });
}

// The signature editor belongs to the main window, not to the settings dialog: it stays open, and
// its OK still writes, after the dialog has closed.
frmSign* EditorWindows::showSignature() {
    return present<frmSign>(
        sign_, [this] { return new frmSign(dataFile(mailtext::kSignatureFileName), s_.prompts, window_); });
}
