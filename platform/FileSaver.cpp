/*
 * Writes, removes and moves files for the system's saver. save() leaves the work to regularfile,
 * while the other two call the C library. A failure comes back as a result that is not ok, with a
 * text.
 */
#include "platform/FileSaver.h"

#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

class SystemFileSaver final : public FileSaver {
public:
    Result save(const QString& path, const QByteArray& bytes) override {
        const regularfile::Replaced r = regularfile::replace(QFile::encodeName(path).toStdString(), bytes.constData(),
                                                             static_cast<std::size_t>(bytes.size()));
        return {r.ok, QString::fromLocal8Bit(r.error)};
    }
    Result remove(const QString& path) override {
        const QByteArray name = QFile::encodeName(path);
        if (std::remove(name.constData()) == 0 || errno == ENOENT)
            return {true, {}};
        return {false, path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno))};
    }
    Result move(const QString& from, const QString& to) override {
        // exists() follows links, so a link whose target is gone would count as absent;
        // isSymLink() catches it. On POSIX systems rename() would otherwise replace a file at the
        // new name.
        if (QFileInfo::exists(to) || QFileInfo(to).isSymLink())
            return {false, to + QStringLiteral(" is there already")};
        // rename() moves the entry itself: a link stays a link and its target is untouched.
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
            return {true, {}};
        return {false, from + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno))};
    }
};

} // namespace

FileSaver& FileSaver::system() {
    // Made at the first call and shared by the callers after it.
    static SystemFileSaver saver;
    return saver;
}
