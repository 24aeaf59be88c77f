#include "app/ProgramLifecycle.h"

#include "card/CardCommandQueue.h"
#include "card/CardConnection.h"
#include "channels/Channels.h"
#include "channels/MessageList.h"
#include "mainwindow/frmMain.h"
#include "platform/InstanceLock.h"
#include "platform/ProgramEnd.h"
#include "platform/Prompts.h"
#include "settings/Settings.h"
#include "store/MessageStore.h"
#include "viewer/LinkActivation.h"

ProgramLifecycle::ProgramLifecycle(Parts parts, QObject* parent) : QObject(parent), p_(parts) {
    // The shutdown runs as the window closes, before it is gone.
    connect(&p_.window, &frmMain::closing, this, &ProgramLifecycle::shutdown);
    // The card's commands held during start-up go out once the first paint is over.
    connect(&p_.window, &frmMain::firstPainted, this, [this] { p_.commands.release(); });
}

bool ProgramLifecycle::start() {
    // 1. One copy of the program at a time.
    if (!p_.instance.acquire()) {
        p_.prompts.show(p_.instance.refusal(), QStringLiteral("Vorlix"), Prompts::Icon::None, Prompts::Buttons::Ok);
        // Once the box is answered, the running copy's window is the active one.
        p_.instance.bringRunningForward();
        p_.programEnd.endNow();
        return false;
    }
    // 2. The stored placement.
    p_.window.restorePlacement();
    // 3. No map program is connected yet: the link activation was made without one.
    // 4. The fixed command buffers. Without memory the card's driver can reach, no command would ever
    // arrive: say so and end, rather than run on a card that silently never changes.
    if (!p_.card.allocateBuffers()) {
        p_.prompts.show(QStringLiteral("カードとのやり取りに使うメモリを確保できません。"), QStringLiteral("エラー"),
                        Prompts::Icon::Exclamation, Prompts::Buttons::Ok);
        p_.programEnd.endNow();
        return false;
    }
    // 5. The options.
    p_.settings.readOptions();
    // 6. The colour check marks.
    p_.window.applyColorMarks(p_.settings.Color);
    // 7. The driver and the device object.
    p_.card.openDriver();
    // 8. The card's messages; the rest follows when the reading is in.
    return p_.store.LoadCardMessages([this] { continueStart(); });
}

void ProgramLifecycle::continueStart() {
    // 9. The newest message as of start-up, for the new-message check.
    emit cardFirstRead();
    // 10. The current channel (at start every message) in the list; its newest line is selected,
    // which shows that message and marks it read. The window is shown and painted first: the card
    // gets the mark-read once the first paint is over (or at the exit, when it never paints).
    p_.channels.RefreshChannel([this] {
        p_.commands.hold();
        p_.messageList.FillMessageList();
        // 11. The one-minute timer of the new-message check; the window is shown.
        started_ = true;
        p_.window.startupEnded();
        emit started();
    });
}

void ProgramLifecycle::shutdown() {
    if (!started_ || shutDown_)
        return;
    shutDown_ = true;
    emit stopping();
    // 1. The other windows, the most recently opened first.
    p_.window.closeOpenWindows();
    // 2. The placement, unless minimized.
    if (!p_.window.isMinimized())
        p_.settings.writePlacement(p_.window.currentPlacement());
    // 3., 4. The command buffers and the driver, once the card's thread has carried out what was asked
    // of it: the driver is closed last.
    p_.commands.finish();
    p_.card.releaseBuffers();
    p_.card.closeDriver();
    // 5. The map program's window (when one was connected).
    p_.window.links().CloseMapConnection();
    // 6. The options. When the store cannot be saved (a full disk) the user is told once; the program
    // still ends.
    if (!p_.settings.writeOptions())
        p_.prompts.show(QStringLiteral("設定を保存できませんでした。ディスクの空きを確かめてください。\n") +
                            p_.settings.storeLocation(),
                        QStringLiteral("Vorlix"), Prompts::Icon::Exclamation, Prompts::Buttons::Ok);
}
