#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// Adds the pages of card files a user kept (MESSAGE.DAT images) to the archive at `archivePath`:
// those it does not hold yet, as gone from the card. One line per file on `out`, what failed on
// `err`. Returns 0 when every file was read and recorded, 1 otherwise.
int importHistoryFiles(const QString& archivePath, const QStringList& files, QTextStream& out, QTextStream& err);

// history.sqlite in the program's data folder (beside the outbox).
QString defaultHistoryPath();
