#include "platform/InstanceLock.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

LockFileInstanceLock::LockFileInstanceLock(QString path) : path_(std::move(path)) {
    if (path_.isEmpty()) {
        QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (dir.isEmpty())
            dir = QDir::tempPath();
        path_ = dir + QStringLiteral("/vorlix.lock");
    }
}

LockFileInstanceLock::~LockFileInstanceLock() = default;

bool LockFileInstanceLock::acquire() {
    lock_ = std::make_unique<QLockFile>(path_);
    // Stale time 0: a lock counts as stale only when the process that wrote it is gone, never
    // because of its age, so a long run keeps its lock and a crashed one does not block.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return true;
    if (lock_->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, app;
        if (lock_->getLockInfo(&pid, &host, &app) && pid <= 0 && lock_->removeStaleLockFile())
            return lock_->tryLock(0);
    }
    return false;
}
