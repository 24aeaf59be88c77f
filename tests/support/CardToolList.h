#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The card's message file listed by the card tool, as the program would show it. The test program
// that includes this names the tool's path in VORLIX_CARD_TOOL.
inline QStringList cardToolList(const QString& cardPath) {
    QProcess tool;
    tool.start(QStringLiteral(VORLIX_CARD_TOOL), {QStringLiteral("list"), cardPath});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return {QStringLiteral("vorlix-card failed: ") + QString::fromUtf8(tool.readAllStandardError())};
    QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}
