#pragma once

#include "store/CardFile.h"
#include "store/MessageRecord.h"

#include <vector>

class CardConnection;
class VolumeLabels;
class Prompts;
class ProgramEnd;

// The card's messages as of the last reading of MESSAGE.DAT, newest at position 0.
class MessageStore final {
public:
    MessageStore(CardConnection& card, const VolumeLabels& labels, Prompts& prompts, ProgramEnd& end);

    // Finds the card's drive, asks the card to bring MESSAGE.DAT up to date and reads it whole.
    // Without a card volume on D to I it shows "ソルナートT3が装着されていません。" and ends the
    // program; returns false then (the caller stops, for the case that the end is not immediate).
    // A missing or unreadable MESSAGE.DAT on the card's volume reads as a card without messages.
    bool LoadCardMessages();

    // Reads a MESSAGE.DAT image into the table (the parsing step of LoadCardMessages).
    void loadFromBytes(QByteArrayView file);

    CardFileHeader header;
    std::vector<MessageRecord> MessageTable;
    qint16 MessageCount = 0;

private:
    CardConnection& card_;
    const VolumeLabels& labels_;
    Prompts& prompts_;
    ProgramEnd& end_;
};
