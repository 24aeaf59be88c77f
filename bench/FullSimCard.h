#pragma once

#include <QString>

// The sample text of every message on a full card: Japanese and ASCII, close to 100 bytes.
QString fullCardSampleText();

// Makes `folder` a simulated card holding the 411 messages it can hold, all read, all received on
// 20 December 2026, their MESSAGE.DAT brought up to date. Returns false when the card cannot be made.
bool makeFullSimCard(const QString& folder);
