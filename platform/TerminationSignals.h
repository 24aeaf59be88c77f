#pragma once

#include <QObject>
#include <memory>

// The system's requests to end the program (SIGTERM, SIGINT, SIGHUP: a logout, kill, Ctrl+C in a
// terminal), delivered on the window thread as a signal, so that the program ends through its
// shutdown rather than in the middle of whatever it does. One object per program.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    // One of the signals arrived (its number); a second while the first is handled is the same end.
    void endRequested(int signal);

private:
    struct Pipe;
    std::unique_ptr<Pipe> pipe_;
};
