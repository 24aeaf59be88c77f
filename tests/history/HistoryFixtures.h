#pragma once

#include "history/HistoryArchive.h"
#include "CardMessage.h"
#include "store/MessageRecord.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

// A card message as a reading gives it (Text padded with blanks as the card file reader pads it).
inline MessageRecord cardPage(qint32 number, const QString& text, QDateTime at = QDateTime(QDate(2026, 12, 1), QTime(9, 5)),
                              quint8 state = MessageState::Unread, char call = 'A') {
    return testsupport::cardMessage(number, text, at, call, state);
}

// A fresh archive in a folder of its own.
struct ArchiveFixture {
    QTemporaryDir dir;
    HistoryArchive archive;
    QString path() const { return QDir(dir.path()).filePath(QStringLiteral("history.sqlite")); }
    QString card() const { return QDir(dir.path()).filePath(QStringLiteral("card")); }
    ArchiveFixture() {
        const auto opened = archive.open(path());
        EXPECT_EQ(opened.status, HistoryArchive::Status::Ok) << opened.error.toStdString();
    }
    std::vector<HistoryPage> all(HistoryQuery q = {}) { return archive.search(q, 1000); }
    QStringList texts(HistoryQuery q = {}) {
        QStringList out;
        for (const HistoryPage& p : all(q))
            out.append(p.text);
        return out;
    }
};
