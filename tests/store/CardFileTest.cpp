#include "store/CardFile.h"
#include "CardImageBuilder.h"
#include "FakeClock.h"
#include "FolderVolumeLabels.h"
#include "PromptRecorder.h"
#include "SimCardRig.h"
#include "card/CardConnection.h"
#include "platform/SystemCardDevice.h"
#include "store/MessageStore.h"
#include "text/Cp932.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

struct Read {
    CardFileHeader header;
    std::vector<MessageRecord> table = std::vector<MessageRecord>(kMessageTableSize);
    int count = 0;
};

Read readImage(const QByteArray& image) {
    Read r;
    r.count = cardfile::parseCardFile(image, r.header, r.table);
    return r;
}

TEST(CardFile, FollowsTheChainNotTheFileOrder) {
    CardImageBuilder b;
    CardImageBuilder::Message newer;
    newer.number = 7;
    newer.text = "newer";
    newer.slot = 5;
    CardImageBuilder::Message older;
    older.number = 6;
    older.text = "older";
    older.slot = 2;
    b.add(newer);
    b.add(older);
    const Read r = readImage(b.build());
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r.header.FirstSlot(), 5);
    EXPECT_EQ(r.table[0].MessageNumber, 7);
    EXPECT_EQ(r.table[0].NextSlot, 2);
    EXPECT_EQ(r.table[1].MessageNumber, 6);
    EXPECT_EQ(r.table[1].trimmedText(), QStringLiteral("older"));
}

TEST(CardFile, ReadsEveryField) {
    CardImageBuilder b;
    CardImageBuilder::Message m;
    m.number = 0x01020304;
    m.state = 0xC0;
    m.year = 1;
    m.month = 5;
    m.day = 3;
    m.hour = 9;
    m.minute = 5;
    m.callType = 'B';
    m.text = "ABC";
    b.add(m);
    const Read r = readImage(b.build());
    ASSERT_EQ(r.count, 1);
    const MessageRecord& x = r.table[0];
    EXPECT_EQ(x.MessageNumber, 0x01020304);
    EXPECT_EQ(x.State, 0xC0);
    EXPECT_EQ(x.fullYear(), 1997);
    EXPECT_EQ(x.Month, 5);
    EXPECT_EQ(x.Day, 3);
    EXPECT_EQ(x.Hour, 9);
    EXPECT_EQ(x.Minute, 5);
    EXPECT_EQ(x.CallType, 'B');
    EXPECT_EQ(x.Text, QStringLiteral("ABC") + QString(98, u' '));
}

// A record stamped from a date and time reads back that date and time, across the card's years.
TEST(MessageRecord, StampedFromADateAndTime) {
    for (const QDateTime& at :
         {QDateTime(QDate(1997, 1, 1), QTime(0, 0)), QDateTime(QDate(2026, 12, 1), QTime(9, 5)),
          QDateTime(QDate(2251, 12, 31), QTime(23, 59))}) {
        MessageRecord r;
        r.setDateTime(at);
        EXPECT_EQ(QDateTime(QDate(r.fullYear(), r.Month, r.Day), QTime(r.Hour, r.Minute)), at);
    }
}

TEST(CardFile, TextLengths) {
    struct Case {
        const char* name;
        QByteArray text;
        QString expected; // without the padding
    } cases[] = {
        {"100 bytes and a NUL", QByteArray(100, 'x'), QString(100, u'x')},
        {"40 double-byte characters", cp932::encode(QString(40, u'あ')).bytes, QString(40, u'あ')},
        {"no NUL: cut at 100", QByteArray(101, 'y'), QString(100, u'y')},
        {"empty", QByteArray(), QString()},
    };
    for (const Case& c : cases) {
        CardImageBuilder b;
        CardImageBuilder::Message m;
        m.text = c.text;
        b.add(m);
        const Read r = readImage(b.build());
        ASSERT_EQ(r.count, 1) << c.name;
        EXPECT_EQ(r.table[0].Text.size(), MessageRecord::kTextLength) << c.name;
        EXPECT_EQ(r.table[0].trimmedText(), c.expected) << c.name;
    }
}

TEST(CardFile, CountZeroKeepsThePositionsAsTheyWere) {
    CardImageBuilder b;
    b.add(1, QStringLiteral("one"));
    b.count(0);
    Read r;
    r.table[0].MessageNumber = 99;
    r.count = cardfile::parseCardFile(b.build(), r.header, r.table);
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(r.table[0].MessageNumber, 99);
}

// Damaged files: the well-formed messages along the chain up to the first bad link are read.
TEST(CardFile, MalformedFilesReadTheGoodPrefix) {
    auto threeMessages = [] {
        CardImageBuilder b;
        b.add(3, QStringLiteral("three"));
        b.add(2, QStringLiteral("two"));
        b.add(1, QStringLiteral("one"));
        return b;
    };
    struct Case {
        const char* name;
        QByteArray image;
        int expected;
    };
    std::vector<Case> cases;
    cases.push_back({"empty file", QByteArray(), 0});
    cases.push_back({"shorter than the header", threeMessages().build().left(20), 0});
    cases.push_back({"header only", threeMessages().build().left(21), 0});
    cases.push_back({"cut inside the second slot", threeMessages().build().left(21 + 120 + 60), 1});
    cases.push_back({"first slot 0", threeMessages().firstSlot(0).build(), 0});
    cases.push_back({"first slot negative", threeMessages().firstSlot(-4).build(), 0});
    cases.push_back({"link beyond the file", threeMessages().nextSlot(2, 40).build(), 2});
    cases.push_back({"link below 1", threeMessages().nextSlot(1, -1).build(), 1});
    cases.push_back({"chain visits a slot twice", threeMessages().nextSlot(2, 1).count(3).build(), 2});
    cases.push_back({"self loop", threeMessages().nextSlot(1, 1).count(3).build(), 1});
    cases.push_back({"count below 0", threeMessages().count(-5).build(), 0});
    cases.push_back({"count above the chain", threeMessages().count(10).build(), 3});
    {
        // A count above 411 on a file whose chain is longer still reads only 411.
        CardImageBuilder big;
        for (int i = 0; i < 420; ++i)
            big.add(1000 - i, QStringLiteral("m"));
        cases.push_back({"count above 411", big.count(420).build(), 411});
    }
    {
        // Revisits past the first 64 slots: 200 messages in slots 1 to 200, newest in slot 1; the
        // link out of slot 150 back to slot 70, in a file of the card's size and in a larger one.
        const auto twoHundred = [] {
            CardImageBuilder b;
            for (int i = 0; i < 200; ++i)
                b.add(200 - i, QStringLiteral("m"));
            return b;
        };
        cases.push_back({"revisit past 64 slots", twoHundred().nextSlot(150, 70).build(), 150});
        cases.push_back(
            {"revisit in a file of 2000 slots", twoHundred().nextSlot(150, 70).fileSlots(2000).build(), 150});
        cases.push_back({"link to the last slot of a file of 2000",
                         twoHundred().nextSlot(200, 2000).fileSlots(2000).count(201).build(), 201});
    }
    for (const Case& c : cases) {
        const Read r = readImage(c.image);
        EXPECT_EQ(r.count, c.expected) << c.name;
        // The same through the slots kept from a reading (the card's own readings).
        DecodedSlots known;
        Read k;
        EXPECT_EQ(cardfile::parseCardFile(c.image, k.header, k.table, &known), c.expected) << c.name;
    }
}

TEST(CardFile, ReadsTheHeaderWords) {
    CardImageBuilder b;
    b.add(1, QStringLiteral("x"));
    QByteArray image = b.build();
    image[0] = 0x34;
    image[1] = 0x12;
    image[20] = 0x7F;
    const Read r = readImage(image);
    EXPECT_EQ(r.header.Words[0], 0x1234);
    EXPECT_EQ(r.header.Byte11, 0x7F);
    EXPECT_EQ(r.header.MessageCount(), 1);
}

// Readings through the slots kept from the last one: each gives the table a fresh reading would
// give, a slot whose text is as it was keeps its decoding (the copies that share it stay shared), and
// a copy made before keeps what it held.
TEST(CardFile, AReadingDecodesOnlyTheSlotsWhoseTextChanged) {
    const auto image = [](const std::vector<std::pair<int, QString>>& messages) {
        CardImageBuilder b;
        for (const auto& [slot, text] : messages)
            b.add({.number = slot * 10, .text = cp932::encode(text).bytes, .slot = slot});
        return b.build();
    };
    const QByteArray first =
        image({{3, QStringLiteral("三番目")}, {2, QStringLiteral("二番目")}, {1, QStringLiteral("一")}});
    // A new page in slot 4 heads the chain, slot 2 holds another text, slot 1 a longer one.
    const QByteArray second = image({{4, QStringLiteral("新着")},
                                     {3, QStringLiteral("三番目")},
                                     {2, QStringLiteral("弐")},
                                     {1, QStringLiteral("一の続き")}});

    DecodedSlots known;
    Read r;
    ASSERT_EQ(cardfile::parseCardFile(first, r.header, r.table, &known), 3);
    const std::vector<MessageRecord> view(r.table.begin(), r.table.begin() + 3); // the channel view's copies
    const QChar* third = r.table[0].Text.constData();

    ASSERT_EQ(cardfile::parseCardFile(second, r.header, r.table, &known), 4);
    const Read fresh = readImage(second);
    for (size_t p = 0; p < 4; ++p) {
        EXPECT_EQ(r.table[p].MessageNumber, fresh.table[p].MessageNumber) << p;
        EXPECT_EQ(r.table[p].Text, fresh.table[p].Text) << p;
    }
    EXPECT_EQ(r.table[1].Text.constData(), third); // slot 3, unchanged, moved down one place
    EXPECT_EQ(view[0].Text.trimmed(), QStringLiteral("三番目"));
    EXPECT_EQ(view[1].Text.trimmed(), QStringLiteral("二番目"));
    EXPECT_EQ(view[2].Text.trimmed(), QStringLiteral("一"));

    // The same file again: every record keeps its text as it is.
    std::vector<const QChar*> before;
    for (size_t p = 0; p < 4; ++p)
        before.push_back(r.table[p].Text.constData());
    r.table[3].Text = r.table[0].Text; // a record holding another slot's text
    ASSERT_EQ(cardfile::parseCardFile(second, r.header, r.table, &known), 4);
    for (size_t p = 0; p < 4; ++p) {
        EXPECT_EQ(r.table[p].Text, fresh.table[p].Text) << p;
        EXPECT_EQ(r.table[p].Text.constData(), before[p]) << p;
    }
}

// A text of every length from 0 to 100 bytes, so that the NUL stands at every place of the field and
// is missing in one, with bytes after it that are no text; each read fresh and through the kept
// slots of a reading that had other texts, that had the same texts with other bytes after the NUL,
// and that had the same fields. Each record holds what the codec makes of the bytes before the NUL,
// padded with blanks.
TEST(CardFile, EveryPlaceOfTheNulReadsAsTheCodecDecodesTheBytesBeforeIt) {
    // Bytes of every kind: ASCII, pairs, half-width kana, a lead byte with a byte that is no trail,
    // single bytes the code page maps to the private area, 0x80; a cut may fall inside a pair.
    const QByteArray kinds = QByteArray("a\x82\xA0\xB1\x81\x7F" "7\xFD\x88\x9F\x80\xE0\x40 \xEA\xA4", 16);
    // `marked`: byte 90 of the text (where it has one) made a 'Q', the rest as without.
    const auto field = [&](int length, int shift, char after, bool marked = false) {
        QByteArray f;
        for (int i = 0; i < length; ++i)
            f += marked && i == 90 ? 'Q' : kinds[(i + shift) % kinds.size()];
        if (length < 101)
            f += '\0';
        while (f.size() < 101)
            f += after; // what follows the NUL: no text
        return f;
    };
    // 101 messages, newest in slot 1: slot L + 1 holds a text of L bytes.
    const auto image = [&](int shift, char after, bool marked) {
        CardImageBuilder b;
        for (int length = 0; length <= 100; ++length)
            b.add({.number = 200 - length, .text = field(length, shift, after, marked)});
        return b.build();
    };
    const auto expected = [&](int length, int shift, bool marked) {
        return cp932::decode(field(length, shift, 'x', marked).first(length))
            .leftJustified(MessageRecord::kTextLength, u' ');
    };
    struct Reading {
        const char* name;
        int shift;
        char after;
        bool marked = false;
    } readings[] = {
        {"first", 0, '\x82'},
        {"every text other", 5, '\x82'},
        {"the same texts, other bytes after the NUL", 5, 'q'},
        {"the same fields", 5, 'q'},
        {"one byte other, late in the text", 5, 'q', true},
        {"the first texts again", 0, '\xA0'},
    };
    for (const cardfile::Pieces pieces : {cardfile::Pieces::Widest, cardfile::Pieces::Sixteen}) {
        DecodedSlots known;
        Read r;
        for (const Reading& reading : readings) {
            const QByteArray file = image(reading.shift, reading.after, reading.marked);
            ASSERT_EQ(cardfile::parseCardFile(file, r.header, r.table, &known, pieces), 101) << reading.name;
            const Read fresh = readImage(file);
            for (int length = 0; length <= 100; ++length) {
                const auto p = static_cast<size_t>(length);
                EXPECT_EQ(r.table[p].Text, expected(length, reading.shift, reading.marked))
                    << reading.name << ", " << length << " bytes, pieces " << static_cast<int>(pieces);
                EXPECT_EQ(fresh.table[p].Text, r.table[p].Text) << reading.name << ", " << length << " bytes";
            }
        }
    }
    // Byte 100 is never text, even where it would be the trail byte of a lead byte at 99.
    CardImageBuilder b;
    b.add({.text = QByteArray(99, 'a') + "\x82\xA0"});
    EXPECT_EQ(readImage(b.build()).table[0].Text, QString(99, u'a') + u'\u30FB' + u' ');
}

// A slot that takes a new page where the chain is as before: the record's text is written in its
// place only when nothing else holds it; a copy held elsewhere (a channel's view, a record copied
// out of the table) keeps the text it had.
TEST(CardFile, ANewPageInASlotLeavesTheCopiesOfItsOldTextAsTheyWere) {
    const auto image = [](const QString& second) {
        CardImageBuilder b;
        b.add(3, QStringLiteral("三"));
        b.add(2, second);
        b.add(1, QStringLiteral("一"));
        return b.build();
    };
    DecodedSlots known;
    Read r;
    ASSERT_EQ(cardfile::parseCardFile(image(QStringLiteral("古い文")), r.header, r.table, &known), 3);
    const QString held = r.table[1].Text;
    const std::vector<MessageRecord> view(r.table.begin(), r.table.begin() + 3);
    for (const QString& next : {QStringLiteral("新しい文"), QStringLiteral("次"), QStringLiteral("最後の文")}) {
        ASSERT_EQ(cardfile::parseCardFile(image(next), r.header, r.table, &known), 3);
        EXPECT_EQ(r.table[1].trimmedText(), next);
        EXPECT_EQ(r.table[0].trimmedText(), QStringLiteral("三"));
        EXPECT_EQ(r.table[2].trimmedText(), QStringLiteral("一"));
    }
    EXPECT_EQ(held.trimmed(), QStringLiteral("古い文"));
    EXPECT_EQ(view[1].trimmedText(), QStringLiteral("古い文"));
    // A record copied after a reading keeps that reading's text through the next one.
    const MessageRecord copy = r.table[1];
    ASSERT_EQ(cardfile::parseCardFile(image(QStringLiteral("また別")), r.header, r.table, &known), 3);
    EXPECT_EQ(copy.trimmedText(), QStringLiteral("最後の文"));
    EXPECT_EQ(r.table[1].trimmedText(), QStringLiteral("また別"));
}

} // namespace

namespace {

// The largest resident size the process has had so far, in bytes.
qint64 peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<qint64>(usage.ru_maxrss) * 1024;
}

TEST(LoadCardMessages, ReadsNoMoreOfTheFileThanTheFormatHolds) {
    QTemporaryDir card;
    QFile label(card.filePath(QStringLiteral(".volumelabel")));
    ASSERT_TRUE(label.open(QIODevice::WriteOnly));
    label.write("QVTXCARDVOL\n");
    label.close();
    FolderVolumeLabels labels;
    labels.map('D', card.path());
    SystemCardDevice device{labels};
    FakeClock clock;
    CardConnection connection{device, clock};
    CardCommandQueue queue{connection};
    PromptRecorder prompts;
    RecordingProgramEnd end;
    MessageStore store{queue, labels, prompts, end};
    const QString path = card.filePath(QStringLiteral("MESSAGE.DAT"));

    // Slot 411, the last the format has, is read; a chain naming slot 412 in a file that goes on
    // stops there, as at the end of the file.
    struct Case {
        int slot;
        int messages;
    } cases[] = {{411, 1}, {412, 0}};
    for (const Case& c : cases) {
        CardImageBuilder b;
        b.add({.number = 5, .text = "last slot", .slot = c.slot});
        b.fileSlots(600);
        ASSERT_TRUE(b.writeTo(card.path()));
        ASSERT_TRUE(store.LoadCardMessages());
        ASSERT_TRUE(settleQueue(queue));
        EXPECT_EQ(store.MessageCount, c.messages) << c.slot;
    }

    // A file of 256 MB (sparse, so cheap to make) with a good card image at its start: the messages
    // are read and the file is not taken into memory.
    CardImageBuilder b;
    b.add(7, QStringLiteral("最新"));
    b.add(6, QStringLiteral("前"));
    ASSERT_TRUE(b.writeTo(card.path()));
    {
        QFile huge(path);
        ASSERT_TRUE(huge.resize(qint64(256) << 20));
    }
    const qint64 before = peakResidentBytes();
    ASSERT_TRUE(store.LoadCardMessages());
    ASSERT_TRUE(settleQueue(queue));
    EXPECT_LT(peakResidentBytes() - before, qint64(32) << 20);
    ASSERT_EQ(store.MessageCount, 2);
    EXPECT_EQ(store.MessageTable[0].MessageNumber, 7);
    EXPECT_EQ(store.MessageTable[1].trimmedText(), QStringLiteral("前"));
}

} // namespace
