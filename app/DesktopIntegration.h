#pragma once

#include <QObject>
#include <memory>

class ArrivalNotifier;
class CardMemoryWatch;
class DesktopNotifications;
class MessageStore;
class NewMessageCheck;
class ProgramLifecycle;
class Settings;
class TrayIcon;
class VolumeLabels;
class frmMain;

// What makes the program at home on the desktop, around the designed windows: a notification for
// each arrival, the icon in the tray (and the window kept there on close with "CloseToTray"), and a
// check at once when a page reaches a card that is a folder.
class DesktopIntegration final : public QObject {
    Q_OBJECT
public:
    struct Parts {
        frmMain& window;
        ProgramLifecycle& lifecycle;
        NewMessageCheck& check;
        const Settings& settings;
        const MessageStore& store;
        const VolumeLabels& labels;
        // The desktop's notifications; the session bus's when none is given.
        DesktopNotifications* notifications = nullptr;
    };

    explicit DesktopIntegration(Parts parts, QObject* parent = nullptr);
    ~DesktopIntegration() override;

    TrayIcon& tray() { return *tray_; }
    CardMemoryWatch& cardWatch() { return *watch_; }

    // Ends the program through its shutdown (the tray's 終了, the system's requests).
    void endProgram();
    // Whether endProgram has run.
    bool ended() const { return ended_; }
    // The end of start-up: the icon goes into the tray and the card's memory is watched.
    void startupEnded();

private:
    // A check asked for by the card's watch: when one is under way, one more follows it, so that no
    // page waits for the minute tick.
    void checkSoon();

    Parts p_;
    std::unique_ptr<DesktopNotifications> ownNotifications_;
    std::unique_ptr<ArrivalNotifier> notifier_;
    std::unique_ptr<TrayIcon> tray_;
    CardMemoryWatch* watch_ = nullptr;
    bool checkPending_ = false;
    bool ended_ = false;
};
