#pragma once

#include "store/CardFile.h"
#include "store/DecodedSlots.h"
#include "store/MessageRecord.h"

#include <functional>
#include <vector>

class CardCommandQueue;
class CardFolderChooser;
class VolumeLabels;
class Prompts;
class ProgramEnd;

// The card's messages as of the last reading of MESSAGE.DAT, newest at position 0.
class MessageStore final {
public:
    MessageStore(CardCommandQueue& commands, const VolumeLabels& labels, Prompts& prompts, ProgramEnd& end);

    // Finds the card's drive, then asks for a reading behind the card commands already asked for:
    // the card brings MESSAGE.DAT up to date and the file is read. When the reading arrives the table
    // holds it and `then` runs. Without a card volume on D to I it shows
    // "ソルナートT3が装着されていません。" and ends the program; returns false then (the caller
    // stops, for the case that the end is not immediate). A missing or unreadable MESSAGE.DAT on the
    // card's volume reads as a card without messages.
    bool LoadCardMessages(std::function<void()> then = {});

    // The missing-card box also offers 「フォルダを選ぶ…」: the chooser asks for the folder and `labels`
    // (the labels the store reads) takes it when its label is the card's.
    void offerFolderChoice(CardFolderChooser& chooser, VolumeLabels& labels);

    // Runs after every reading of the card, with the card's folder (the root of its volume), before
    // the reading's own continuation: the history records each reading from here.
    void setReadingObserver(std::function<void(const QString& cardFolder)> observer) {
        readingObserver_ = std::move(observer);
    }

    // Reads a MESSAGE.DAT image into the table (the parsing step of LoadCardMessages).
    void loadFromBytes(QByteArrayView file);

    CardFileHeader header;
    std::vector<MessageRecord> MessageTable;
    qint16 MessageCount = 0;

private:
    CardCommandQueue& commands_;
    const VolumeLabels& labels_;
    Prompts& prompts_;
    ProgramEnd& end_;
    CardFolderChooser* chooser_ = nullptr;
    VolumeLabels* adoptingLabels_ = nullptr;
    DecodedSlots decoded_; // the slots' texts as the last reading decoded them
    std::function<void(const QString&)> readingObserver_;
};
