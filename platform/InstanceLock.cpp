#include "platform/InstanceLock.h"

#include "platform/InstanceChannel.h"
#include "platform/Logging.h"

#include <QDir>
#include <QFileInfo>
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
        return listen();
    if (lock_->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, app;
        // A lock file that names no process (cut short, garbage) is not another copy either.
        if (lock_->getLockInfo(&pid, &host, &app) && pid <= 0 && lock_->removeStaleLockFile())
            return lock_->tryLock(0) ? listen() : false;
        // Held by a process that runs: another copy.
        return false;
    }
    // The lock could not be made at all (a read-only or full runtime folder, no such folder): that
    // says nothing about another copy, so the program starts, and says why it could not check.
    const QString why = lock_->error() == QLockFile::PermissionError
                            ? QStringLiteral("the folder cannot be written")
                            : QStringLiteral("the file cannot be created or written");
    qCWarning(lcInstance).noquote() << QStringLiteral("vorlix: no lock could be made at ") +
                                           QDir::toNativeSeparators(path_) + QStringLiteral(" (") + why +
                                           QStringLiteral("); another running copy is not detected");
    lock_.reset();
    return true;
}

QString LockFileInstanceLock::dataFolder() const {
    return QFileInfo(folder_.isEmpty() ? QDir::currentPath() : folder_).canonicalFilePath();
}

// The copy that holds the lock answers the next starts beside it. Without the socket a second
// start still shows its box; only the window does not come forward.
bool LockFileInstanceLock::listen() {
    channel_ = std::make_unique<InstanceChannel>(InstanceChannel::socketBeside(path_));
    QObject::connect(channel_.get(), &InstanceChannel::comeForwardRequested, channel_.get(), [this] {
        if (comeForward_)
            comeForward_();
    });
    if (!channel_->listen(dataFolder()))
        qCWarning(lcInstance).noquote() << QStringLiteral("vorlix: no socket could be made beside ") +
                                               QDir::toNativeSeparators(path_) +
                                               QStringLiteral("; a second start cannot bring this window forward");
    return true;
}

QString LockFileInstanceLock::refusal() const {
    const QString running = InstanceChannel::askFolder(InstanceChannel::socketBeside(path_)).value_or(QString());
    if (running.isEmpty() || running == dataFolder())
        return InstanceLock::refusal();
    return InstanceLock::refusal() + QStringLiteral("\nデータのフォルダ %1 で実行中です。").arg(QDir::toNativeSeparators(running));
}

void LockFileInstanceLock::bringRunningForward() {
    InstanceChannel::askToComeForward(InstanceChannel::socketBeside(path_));
}
