#pragma once

#include <QObject>

class CardCommandQueue;
class CardConnection;
class Channels;
class InstanceLock;
class MessageList;
class MessageStore;
class ProgramEnd;
class Prompts;
class Settings;
class frmMain;

// The program's start-up and shutdown sequences, in their designed order. The main window only
// shows what they do and reports the user's close; the parts are the application's, passed in.
class ProgramLifecycle final : public QObject {
    Q_OBJECT
public:
    struct Parts {
        InstanceLock& instance;
        Prompts& prompts;
        ProgramEnd& programEnd;
        CardConnection& card;
        CardCommandQueue& commands;
        Settings& settings;
        MessageStore& store;
        Channels& channels;
        MessageList& messageList;
        frmMain& window;
    };

    explicit ProgramLifecycle(Parts parts, QObject* parent = nullptr);

    // The start-up sequence. False when the program ended early (second copy, no command buffers, no
    // card volume). The card's readings arrive later: `started` reports the end of start-up, with the
    // list filled.
    bool start();
    // Whether start-up has come to its end.
    bool isStarted() const { return started_; }

    // The shutdown sequence, once, and only after a start-up that came to its end. Run when the main
    // window closes.
    void shutdown();

signals:
    // Start-up has read the card for the first time (before the channel is applied).
    void cardFirstRead();
    // Start-up is over: the list is filled.
    void started();
    // The shutdown has begun: nothing is checked any more.
    void stopping();

private:
    void continueStart();

    Parts p_;
    bool started_ = false;
    bool shutDown_ = false;
};
