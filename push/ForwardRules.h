#pragma once

#include "push/ForwardRule.h"

#include <QByteArray>
#include <QList>
#include <QString>

// forward.json, the forwarding rules, in the program's configuration folder beside Vorlix.conf.
// Users and scripts write it by hand: a file that does not parse, or holds a rule the program cannot
// follow, is refused whole with the line and the reason, and the rules in use stay. Members the
// program does not know are kept when it writes the file again.
namespace forwardrules {

inline const QString kFileName = QStringLiteral("forward.json");
// A rules file is a few kilobytes; anything much larger is not one.
inline constexpr qint64 kMaxFileSize = 1024 * 1024;

struct Parsed {
    bool ok = false;
    QList<ForwardRule> rules;
    QJsonObject rawTop; // the file's top-level members, unknown ones kept
    int line = 0;       // where the fault is (1 is the first line)
    QString reason;

    // "line 3: ..." for the log and the editor.
    QString errorText() const;
};

Parsed parse(const QByteArray& bytes);

struct Loaded {
    bool exists = false; // no file: no rules, and nothing new happens
    Parsed parsed;
};
// Reads the file: only a regular file (not through a symbolic link), up to kMaxFileSize.
Loaded load(const QString& path);

QByteArray serialize(const QList<ForwardRule>& rules, const QJsonObject& rawTop = {});
// Why a rule cannot be used as it stands (the editor's check before saving); empty when it can.
QString problemOf(const ForwardRule& rule);

// Written atomically by the program's saver: a failed save leaves the old file whole.
bool save(const QString& path, const QList<ForwardRule>& rules, const QJsonObject& rawTop, QString* error);

} // namespace forwardrules
