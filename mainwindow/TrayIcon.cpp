#include "mainwindow/TrayIcon.h"

#include "channels/ChannelTree.h"
#include "channels/Channels.h"
#include "channels/MessageList.h"
#include "mainwindow/BringForward.h"
#include "mainwindow/frmMain.h"
#include "store/MessageStore.h"
#include "ui/Pictures.h"

#include <QListWidget>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

TrayIcon::TrayIcon(frmMain& window, const MessageStore& store, std::function<void()> endProgram, QObject* parent)
    : QObject(parent), window_(window), store_(store) {
    icon_ = new QSystemTrayIcon(Pictures::windowIcon(), this);
    menu_ = std::make_unique<QMenu>();
    show_ = menu_->addAction(QStringLiteral("表示"));
    end_ = menu_->addAction(QStringLiteral("終了"));
    icon_->setContextMenu(menu_.get());
    connect(show_, &QAction::triggered, this, [this] { bringForward(&window_); });
    connect(end_, &QAction::triggered, this, [endProgram = std::move(endProgram)] {
        if (endProgram)
            endProgram();
    });
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            bringForward(&window_);
    });
    // Every reading of the card gives the channel's total anew; every message shown is marked read.
    connect(&window_.channels(), &Channels::channelTotalChanged, this, [this] {
        shownSinceReading_.clear();
        refresh();
    });
    connect(window_.List1, &QListWidget::currentRowChanged, this, [this] {
        // After the list's own handling, which sets the message shown.
        QTimer::singleShot(0, this, [this] {
            if (window_.messageList().ShownNumber != 0)
                shownSinceReading_.insert(window_.messageList().ShownNumber);
            refresh();
        });
    });
    // The message on display is read already, however long ago it was shown.
    if (window_.messageList().ShownNumber != 0)
        shownSinceReading_.insert(window_.messageList().ShownNumber);
    refresh();
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::show() {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    icon_->show();
    return true;
}

bool TrayIcon::shown() const { return icon_->isVisible(); }

QString TrayIcon::tipFor(int unread) { return QStringLiteral("未読 %1件").arg(unread); }

int TrayIcon::unreadCount() const {
    const int onCard = std::clamp<int>(store_.MessageCount, 0, static_cast<int>(store_.MessageTable.size()));
    int unread = 0;
    for (int p = 0; p < onCard; ++p) {
        const MessageRecord& r = store_.MessageTable[static_cast<size_t>(p)];
        if ((r.State & MessageState::Read) == 0 && !shownSinceReading_.count(r.MessageNumber))
            ++unread;
    }
    return unread;
}

QString TrayIcon::toolTip() const { return icon_->toolTip(); }

void TrayIcon::refresh() { icon_->setToolTip(tipFor(unreadCount())); }

void showMessageInWindow(frmMain& window, qint32 number) {
    bringForward(&window);
    MessageList& list = window.messageList();
    const int line = list.FindMessageLine(number);
    if (line >= 0) {
        window.List1->setCurrentRow(line);
        return;
    }
    // Not in the current channel: every message is listed (the tree's top node), then it is selected.
    QTreeWidgetItem* top = window.tvTreeView->topLevelItem(0);
    const QString key = top ? channeltree::nodeKey(top) : QString();
    const QString caption = top ? channeltree::nodeCaption(top) : QString();
    window.channels().SelectChannel(key, caption, [&window, number] {
        MessageList& l = window.messageList();
        l.FillMessageList();
        const int found = l.FindMessageLine(number);
        if (found >= 0)
            window.List1->setCurrentRow(found);
    });
}
