#pragma once

#include <QString>
#include <functional>
#include <memory>

class InstanceChannel;
class QLockFile;

// Detects a running copy of the program. The lock is held for the whole run; a lock left behind by a
// process that no longer runs (after a crash) does not block the next start.
class InstanceLock {
public:
    virtual ~InstanceLock() = default;
    // False only when another running copy holds the lock. When no lock can be made at all, the
    // program runs without one (and says so on stderr).
    virtual bool acquire() = 0;
    // What the box of a second start says: "既に起動しています", with the running copy's folder when
    // that copy keeps its data files in another folder.
    virtual QString refusal() const { return QStringLiteral("既に起動しています"); }
    // Once that box is answered: asks the running copy to bring its window forward.
    virtual void bringRunningForward() {}
};

class LockFileInstanceLock final : public InstanceLock {
public:
    // `path` defaults to "vorlix.lock" in the user's runtime folder.
    explicit LockFileInstanceLock(QString path = {});
    ~LockFileInstanceLock() override;
    // The folder of the data files this copy uses (the current folder when not set), which a second
    // start is told.
    void setFolder(const QString& folder) { folder_ = folder; }
    // What the running copy does when a second start asks for its window.
    void whenAskedToComeForward(std::function<void()> comeForward) { comeForward_ = std::move(comeForward); }
    bool acquire() override;
    QString refusal() const override;
    void bringRunningForward() override;

private:
    QString dataFolder() const;
    bool listen();

    QString path_;
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<InstanceChannel> channel_;
    std::function<void()> comeForward_;
};
