#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <set>

class QAction;
class QMenu;
class QSystemTrayIcon;
class MessageStore;
class frmMain;

// The program's icon in the desktop's tray while it runs (where the desktop has a tray): its tip
// gives the unread messages ("未読 N件"), a click brings the main window forward, and its menu has
// 表示 and 終了.
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    TrayIcon(frmMain& window, const MessageStore& store, std::function<void()> endProgram, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Shows the icon when the desktop has a tray; false (and nothing shown) otherwise.
    bool show();
    // Whether the icon is in the tray.
    bool shown() const;

    // The tip for a number of unread messages.
    static QString tipFor(int unread);
    // The unread messages: those of the last reading not yet read, less those the list has shown
    // (and so marked read) since.
    int unreadCount() const;
    QString toolTip() const;

    QSystemTrayIcon& icon() { return *icon_; }
    QAction* show_ = nullptr; // 表示
    QAction* end_ = nullptr;  // 終了

    // Brings the tip up to date with the store and the list.
    void refresh();

private:
    frmMain& window_;
    const MessageStore& store_;
    QSystemTrayIcon* icon_ = nullptr;
    std::unique_ptr<QMenu> menu_;
    std::set<qint32> shownSinceReading_;
};

// Shows a message in the main window: brings it forward and selects the message's line, listing all
// messages first when the current channel does not hold it.
void showMessageInWindow(frmMain& window, qint32 number);
