#pragma once

#include <QByteArray>
#include <QString>

// The text of message `i` of a benchmark card: Japanese (kanji, kana, half-width kana), ASCII,
// links, mail requests and split marks mixed, of lengths from a few bytes to the card's 100, no two
// alike among the first thousands. A card made with `first` = N holds the texts N, N+1, ...
QString fullCardText(int i);

// The same as the card keeps it: code page 932, at most 100 bytes, cut after a whole character.
QByteArray fullCardTextBytes(int i);

struct FullCardOptions {
    int messages = 411;    // how many pages the card receives
    int firstText = 0;     // the text of the oldest page; each later page takes the next
    bool allUnread = false; // unread pages rather than read ones
};

// Makes `folder` a simulated card holding `options.messages` messages (411 fill it), received on
// 20 December 2026, their MESSAGE.DAT brought up to date. Returns false when the card cannot be made.
bool makeFullSimCard(const QString& folder, const FullCardOptions& options = {});
