#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

// A local socket beside the one-copy lock, through which a second start talks to the running copy:
// it asks which folder the running copy keeps its data files in, and asks it to bring its window
// forward. The socket lies in the user's runtime folder and answers only processes of the same user.
class InstanceChannel final : public QObject {
    Q_OBJECT
public:
    explicit InstanceChannel(QString socketPath, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // The running copy, which holds the lock: answers at the socket, telling `folder`. A socket left
    // by a copy that is gone is replaced. False when no socket can be made there.
    bool listen(const QString& folder);

    // A second start: the running copy's folder; nothing when no copy answers in time.
    static std::optional<QString> askFolder(const QString& socketPath, int timeoutMs = 2000);
    // A second start: asks the running copy to bring its window forward. False when none answered.
    static bool askToComeForward(const QString& socketPath, int timeoutMs = 2000);

    // The socket beside a lock file: "vorlix.lock" has "vorlix.socket".
    static QString socketBeside(const QString& lockPath);

signals:
    // A second start asked for the window.
    void comeForwardRequested();

private:
    struct Server;
    QString path_;
    std::unique_ptr<Server> server_;
};
