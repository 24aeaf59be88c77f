/*
 * Puts the main window together with its lifecycle, dialog and new-message check over the
 * simulated card, and drives them with real mouse events. Objects are built in the order they
 * depend on each other, and signals are connected before the lifecycle starts. Actions that can
 * send card commands end by settling the card, so a test can look at the result straight away.
 * Failed assertions return only from the method they stand in, so the calling test goes on unless
 * it checks for them.
 */
#include "MainWindowRig.h"

#include "channels/ChannelTree.h"
#include "text/Cp932.h"
#include "ui/Twips.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

MainWindowRig::MainWindowRig() : previousFolder(QDir::currentPath()) {
    // Files named without a folder now resolve inside work; the process has one current folder, so
    // the destructor must put the old one back.
    QDir::setCurrent(work.path());
}

MainWindowRig::~MainWindowRig() {
    // The dialog and the lifecycle were both given the window, so they go before it.
    inform.reset();
    if (window)
        window->close();
    lifecycle.reset();
    window.reset();
    // Done here, while work still exists: members are destroyed after this body, and the temporary
    // folder should not be the current one when it is removed.
    QDir::setCurrent(previousFolder);
}

std::vector<qint32> MainWindowRig::receive(const std::vector<QString>& texts) {
    std::vector<SimCardRig::Page> pages;
    for (const QString& t : texts)
        pages.push_back({t});
    return card.receive(pages);
}

void MainWindowRig::writeIndex(const QString& text) {
    QFile f(work.filePath(QStringLiteral("index.dat")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(cp932::encode(text).bytes);
}

void MainWindowRig::start() {
    // Built first, because the lifecycle and the dialog below are handed the window.
    window = std::make_unique<frmMain>(
        MainServices{settings, card.clock, card.prompts, channels, messageList, printer, urls, maps});
    lifecycle = std::make_unique<ProgramLifecycle>(ProgramLifecycle::Parts{
        instance, card.prompts, card.end, card.card, card.queue, settings, card.store, channels, messageList, *window});
    inform = std::make_unique<frmInform>(window.get());
    // The callbacks look up inform and window through the rig when they run, so both must exist
    // whenever the check calls them.
    check = std::make_unique<NewMessageCheck>(
        card.queue, card.store, settings, card.clock, forwarder, sound,
        NewMessageCheck::Windows{[this](std::function<void()> filled) { messageList.RefreshMessageList(std::move(filled)); },
                                 [this] { inform->announce(); },
                                 [this] { window->showDateAndTime(); }});
    // Wired as the application wires them.
    QObject::connect(window.get(), &frmMain::checkRequested, check.get(), &NewMessageCheck::CheckNewMessages);
    // Connected before lifecycle->start(), since a signal sent during start-up would otherwise be
    // missed.
    QObject::connect(lifecycle.get(), &ProgramLifecycle::cardFirstRead, check.get(), &NewMessageCheck::rememberCard);
    QObject::connect(lifecycle.get(), &ProgramLifecycle::started, check.get(), &NewMessageCheck::start);
    QObject::connect(lifecycle.get(), &ProgramLifecycle::stopping, check.get(), &NewMessageCheck::stop);
    window->registerWindow(inform.get());
    ASSERT_TRUE(lifecycle->start());
    ASSERT_TRUE(card.settle());
    ASSERT_TRUE(lifecycle->isStarted());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The first paint builds the tree.
    // The card's commands held until the first paint go out then.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tree()->topLevelItemCount() == 1 && !card.queue.holding(); }));
    // Releasing the held commands only sends them off; this waits for their results.
    ASSERT_TRUE(card.settle());
}

QTreeWidget* MainWindowRig::tree() const {
    return window->tvTreeView;
}

void MainWindowRig::expandAllNodes() const {
    for (QTreeWidgetItemIterator it(tree()); *it; ++it)
        tree()->expandItem(*it);
}

QListWidget* MainWindowRig::list() const {
    return window->List1;
}

QString MainWindowRig::status() const {
    return window->sbPanel[0]->text();
}

QTreeWidgetItem* MainWindowRig::node(const QString& key) const {
    return channeltree::findNode(*tree(), key);
}

QStringList MainWindowRig::lines() const {
    QStringList all;
    for (int i = 0; i < list()->count(); ++i)
        all << list()->item(i)->text();
    return all;
}

std::vector<qint32> MainWindowRig::listed() const {
    std::vector<qint32> numbers;
    // Row i here is row i of lines(), so the two results can be compared entry by entry.
    for (int i = 0; i < list()->count(); ++i)
        numbers.push_back(messageList.LineMessageNumber(i));
    return numbers;
}

void MainWindowRig::click(QTreeWidgetItem* item) {
    ASSERT_NE(item, nullptr);
    // Only the direct parent is opened. A node deeper under closed groups has an empty rectangle
    // and fails the check below.
    if (item->parent())
        tree()->expandItem(item->parent());
    // A click outside the visible part of the viewport would miss the node, so it is scrolled into
    // view before its rectangle is read.
    tree()->scrollToItem(item);
    const QRect r = tree()->visualItemRect(item);
    ASSERT_FALSE(r.isEmpty());
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_TRUE(card.settle());
}

void MainWindowRig::clickLine(int row) {
    QListWidgetItem* item = list()->item(row);
    // item() gives null for a row outside the list, which ends the click here.
    ASSERT_NE(item, nullptr);
    list()->scrollToItem(item);
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualItemRect(item).center());
    ASSERT_TRUE(card.settle());
}

void MainWindowRig::resizeClient(double widthTwips, double heightTwips) {
    // What the window needs beyond its client area. With a window 480 pixels high and a client of
    // 430, extra is 50, so asking for 300 resizes the window to 350.
    const QSize extra = window->size() - window->client->size();
    window->resize(twips::toPixels(widthTwips) + extra.width(),
                   twips::toPixels(heightTwips) + extra.height());
    // The new size reaches the client through layout events, which are handled here before the
    // test measures anything.
    QTest::qWait(0);
    QApplication::processEvents();
}

QStringList MainWindowRig::checkedIn(const QMenu* menu) {
    QStringList checked;
    for (const QAction* a : menu->actions())
        if (a->isChecked())
            checked << a->text();
    return checked;
}

void MainWindowRig::tick() {
    // Fires the timer's signal by name, since QTimer's timeout() is private and cannot be emitted
    // from outside; directly connected slots have run when this returns, with no minute's wait.
    QMetaObject::invokeMethod(check->Timer1, "timeout", Qt::DirectConnection);
    ASSERT_TRUE(card.settle());
}
