#pragma once

#include "mail/AddressBook.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QTreeWidget;
class QWidget;
class Prompts;
class Settings;
struct FavoritesTable;
class frmAddress;
class frmIndex;
class frmSetting;
class frmSign;
struct MailServerDetails;

// What the editors work with; the main window passes its own.
struct EditorServices {
    Settings& settings;
    FavoritesTable& favorites;
    QTreeWidget& tree; // the main window's channel tree, rebuilt when the favourites editor closes
    Prompts& prompts;
    // Remembers an opened window, for the shutdown to close.
    std::function<void(QWidget*)> registerWindow;
    // Closes the open display window; the settings dialog calls it when it opens.
    std::function<void()> closeDisplayWindows;
    // Where index.dat, address.dat and signature.dat lie; empty: the process's current directory.
    QString folder;
};

// Opens the four editors beside the main window, one of each at a time: asking for an open one
// brings it forward.
class EditorWindows final : public QObject {
    Q_OBJECT
public:
    EditorWindows(EditorServices services, QWidget* window);

    frmSetting* showSettings();
    // What the settings dialog's 詳細… button opens, beside the dialog given, over its pending
    // values; and where its OK files a password typed there.
    struct MailServerAccess {
        std::function<void(QWidget* settingsDialog, MailServerDetails& pending)> open;
        std::function<void(const QString& user, const QString& server, const QString& password)> storePassword;
    };
    void setMailServerAccess(MailServerAccess access) { mailServer_ = std::move(access); }
    frmIndex* showFavorites();
    frmAddress* showAddressBook();
    frmSign* showSignature();

    // The open windows; nullptr when closed.
    frmSetting* settingsDialog() const;
    frmIndex* favoritesEditor() const;
    frmAddress* addressBookEditor() const;
    frmSign* signatureEditor() const;

private:
    QString dataFile(const QString& name) const;
    template <typename Window> Window* present(QPointer<Window>& open, const std::function<Window*()>& make);

    EditorServices s_;
    QWidget* window_;
    AddressBook book_;
    QPointer<frmSetting> setting_;
    MailServerAccess mailServer_;
    QPointer<frmIndex> index_;
    QPointer<frmAddress> address_;
    QPointer<frmSign> sign_;
};
