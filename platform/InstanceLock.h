#pragma once

#include <QString>
#include <memory>

class QLockFile;

// Detects a running copy of the program. The lock is held for the whole run; a lock left behind by a
// process that no longer runs (after a crash) does not block the next start.
class InstanceLock {
public:
    virtual ~InstanceLock() = default;
    // False only when another running copy holds the lock. When no lock can be made at all, the
    // program runs without one (and says so on stderr).
    virtual bool acquire() = 0;
};

class LockFileInstanceLock final : public InstanceLock {
public:
    // `path` defaults to "vorlix.lock" in the user's runtime folder.
    explicit LockFileInstanceLock(QString path = {});
    ~LockFileInstanceLock() override;
    bool acquire() override;

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};
