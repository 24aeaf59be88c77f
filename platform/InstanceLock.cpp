#include "platform/InstanceLock.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <cstdio>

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
        // A lock file that names no process (cut short, garbage) is not another copy either.
        if (lock_->getLockInfo(&pid, &host, &app) && pid <= 0 && lock_->removeStaleLockFile())
            return lock_->tryLock(0);
        // Held by a process that runs: another copy.
        return false;
    }
    // The lock could not be made at all (a read-only or full runtime folder, no such folder): that
    // says nothing about another copy, so the program starts, and says why it could not check.
    const QString why = lock_->error() == QLockFile::PermissionError
                            ? QStringLiteral("the folder cannot be written")
                            : QStringLiteral("the file cannot be created or written");
    std::fprintf(stderr, "vorlix: no lock could be made at %s (%s); another running copy is not detected\n",
                 qPrintable(QDir::toNativeSeparators(path_)), qPrintable(why));
    lock_.reset();
    return true;
}
