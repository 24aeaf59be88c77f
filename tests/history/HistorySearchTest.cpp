#include "HistoryFixtures.h"

#include "history/SearchFold.h"
#include "text/Cp932.h"

namespace {

QDateTime at(int day, int hour = 9) { return QDateTime(QDate(2026, 12, day), QTime(hour, 0)); }

// One text per kind of character the search must fold or take literally.
struct SearchFixture : ArchiveFixture {
    SearchFixture() {
        const QStringList texts{
            QStringLiteral("東京駅で待つ"),
            QStringLiteral("ＡＢＣ会議"),
            QStringLiteral("abc meeting"),
            QStringLiteral("ｶﾀｶﾅのﾃｽﾄ"),
            QStringLiteral("カタカナ表記"),
            QStringLiteral("100% OK_です"),
            QStringLiteral("彼は\"NEAR\" AND OR * (x) と言った"),
            QStringLiteral("波～ダッシュ"),
            QStringLiteral("ｶﾞｽ点検"),
            QStringLiteral("雨"),
        };
        std::vector<MessageRecord> card;
        for (int i = 0; i < texts.size(); ++i) // newest first: the first text is the newest page
            card.push_back(cardPage(100 - i, texts[i], at(20 - i)));
        EXPECT_EQ(archive.recordReading(card_, card, 1).added, texts.size());
    }
    QString card_ = QStringLiteral("/card");
};

TEST(HistorySearch, FoldsWidthCaseAndTheWaveDashAndTakesEverythingElseLiterally) {
    SearchFixture f;
    const struct {
        const char16_t* term;
        QStringList found; // newest first
    } cases[] = {
        {u"東京駅", {QStringLiteral("東京駅で待つ")}},                 // three characters: the text index
        {u"東京", {QStringLiteral("東京駅で待つ")}},                   // two: the scan
        {u"駅", {QStringLiteral("東京駅で待つ")}},                     // one
        {u"abc", {QStringLiteral("ＡＢＣ会議"), QStringLiteral("abc meeting")}},
        {u"ＡＢＣ", {QStringLiteral("ＡＢＣ会議"), QStringLiteral("abc meeting")}},
        {u"aBc会議", {QStringLiteral("ＡＢＣ会議")}},
        {u"Ab", {QStringLiteral("ＡＢＣ会議"), QStringLiteral("abc meeting")}},
        {u"カタカナ", {QStringLiteral("ｶﾀｶﾅのﾃｽﾄ"), QStringLiteral("カタカナ表記")}},
        {u"ｶﾀｶﾅ", {QStringLiteral("ｶﾀｶﾅのﾃｽﾄ"), QStringLiteral("カタカナ表記")}},
        {u"ナ", {QStringLiteral("ｶﾀｶﾅのﾃｽﾄ"), QStringLiteral("カタカナ表記")}},
        {u"ガス", {QStringLiteral("ｶﾞｽ点検")}},
        {u"ｶﾞｽ点", {QStringLiteral("ｶﾞｽ点検")}},
        {u"〜ダッ", {QStringLiteral("波～ダッシュ")}},   // the wave dash as input methods type it
        {u"~", {QStringLiteral("波～ダッシュ")}},
        {u"%", {QStringLiteral("100% OK_です")}},
        {u"_", {QStringLiteral("100% OK_です")}},
        {u"0% ok_", {QStringLiteral("100% OK_です")}}, // two words, both must occur
        {u"%_", {}},
        {u"\"NEAR\"", {QStringLiteral("彼は\"NEAR\" AND OR * (x) と言った")}},
        {u"AND OR", {QStringLiteral("彼は\"NEAR\" AND OR * (x) と言った")}},
        {u"* (x)", {QStringLiteral("彼は\"NEAR\" AND OR * (x) と言った")}},
        {u"\"", {QStringLiteral("彼は\"NEAR\" AND OR * (x) と言った")}},
        {u"'; DROP TABLE pages; --", {}},
        {u"東京 雨", {}},
        {u"待つ　東京", {QStringLiteral("東京駅で待つ")}}, // words split at an ideographic space too
        {u"存在しない", {}},
        {u"ない", {}},
    };
    for (const auto& c : cases) {
        const QString term = QString::fromUtf16(c.term);
        EXPECT_EQ(f.texts(HistoryQuery{.text = term}), c.found) << term.toStdString();
        EXPECT_EQ(f.archive.count(HistoryQuery{.text = term}), c.found.size()) << term.toStdString();
    }
    // Blanks alone find every page, and the archive is still whole after all of the above.
    EXPECT_EQ(f.all(HistoryQuery{.text = QStringLiteral("  　")}).size(), 10u);
}

// The text index holds only some of the trigrams of a word: every piece of every word, of any
// length and at any place (a whole short word, a word's end, three characters at an odd or an even
// place), is still found, in exactly the pages that hold it; pieces across a blank are not.
TEST(HistorySearch, EveryPieceOfAWordIsFoundWhereverItLies) {
    ArchiveFixture f;
    const QStringList texts{
        QStringLiteral("あ いう かきく"),
        QStringLiteral("さしすせ たちつてと"),
        QStringLiteral("なにぬねのは abcdefghi"),
        QStringLiteral("東京駅前広場 京駅前"),
        QStringLiteral("駅前広場で待つ"),
        QStringLiteral("ｶﾞｽ点検 ガス ＤＥＦ"),
        QStringLiteral("前\U0001F600後 \U0001F600"), // beyond the basic plane (a typed text, kept as UTF-8)
    };
    std::vector<MessageRecord> card;
    for (int i = 0; i < texts.size(); ++i) // newest first
        card.push_back(cardPage(100 - i, texts[i], at(20 - i)));
    ASSERT_EQ(f.archive.recordReading(QStringLiteral("/card"), card, 1).added, texts.size());
    QStringList folded;
    for (const QString& text : texts)
        folded.append(searchfold::fold(text));
    QSet<QString> pieces;
    for (const QString& text : folded) {
        const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
        for (qsizetype w = 0; w < words.size(); ++w) {
            for (qsizetype from = 0; from < words[w].size(); ++from)
                for (qsizetype length = 1; from + length <= words[w].size(); ++length)
                    pieces.insert(words[w].mid(from, length));
            if (w + 1 < words.size()) // across the blank, without it: in no text
                pieces.insert(words[w].right(2) + words[w + 1].left(1));
        }
    }
    for (const QString& piece : pieces) {
        if (piece.front().isLowSurrogate() || piece.back().isHighSurrogate())
            continue; // half a character
        QStringList want;
        for (qsizetype i = 0; i < texts.size(); ++i)
            if (folded[i].contains(piece))
                want.append(texts[i]);
        EXPECT_EQ(f.texts(HistoryQuery{.text = piece}), want) << piece.toStdString();
    }
    EXPECT_EQ(f.texts(HistoryQuery{.text = QStringLiteral("うか")}), QStringList{});
    EXPECT_EQ(f.texts(HistoryQuery{.text = QStringLiteral("駅前広")}), (QStringList{texts[3], texts[4]}));
    EXPECT_EQ(f.texts(HistoryQuery{.text = QStringLiteral("京駅前")}), (QStringList{texts[3]}));
    EXPECT_EQ(f.texts(HistoryQuery{.text = QStringLiteral("前")}), (QStringList{texts[3], texts[4], texts[6]}));
}

// The forms the scan looks for in a text's bytes before it folds the text: every text whose fold
// holds a word holds one of them, whatever width, case, sound marks or dashes it was written with;
// and bytes that look like a form only from the second byte of a character on hold none.
TEST(HistorySearch, EveryTextThatHoldsAWordHoldsOneOfItsForms) {
    const QStringList texts{
        QStringLiteral("会議は本社で"), QStringLiteral("ｶﾞｽ点検 ヴｧ ｳﾞｧｲｵﾘﾝ ﾊﾟﾊﾞ ﾎﾟﾟ"), QStringLiteral("ＡＢＣ abc Abc ｑＺ"),
        QStringLiteral("波～ダッシュ〜−—‖"), QStringLiteral("１００％の ﾃﾞﾝﾜ がぎぐ ｱﾞｲﾞ"), QStringLiteral("￠￡￢ ¢£¬"),
        QStringLiteral("ガカﾞｶ゛ゝゞヽヾ"), QStringLiteral("ｰー−ｰｰ ･・"),
    };
    for (const QString& text : texts) {
        const QByteArray bytes = cp932::encode(text).bytes;
        const QString folded = searchfold::fold(text);
        for (qsizetype from = 0; from < folded.size(); ++from)
            for (qsizetype length = 1; from + length <= folded.size(); ++length) {
                const QString word = folded.mid(from, length);
                if (word.contains(u' '))
                    continue;
                const searchfold::Cp932Word forms(word);
                EXPECT_TRUE(forms.possible() && forms.mayBeIn(bytes.constData(), bytes.size()))
                    << text.toStdString() << " / " << word.toStdString();
            }
    }
    // Bytes that hold a form only from a trail byte on: 陰 is 0x89 0x41 (A), 餌 0x89 0x61 (a), 宛
    // 0x88 0xB6 (ｶ), 演 0x89 0x89 (a lead byte: with 魁 0x8A 0x40 after it, 0x89 0x8A is 炎). Not
    // found there; found where the form begins a character.
    const struct {
        const char16_t* text;
        const char16_t* word;
        bool found;
    } cases[] = {
        {u"陰", u"a", false},   {u"餌", u"A", false},   {u"陰a", u"a", true},  {u"餌b", u"ab", false},
        {u"宛ﾞ", u"ガ", false}, {u"宛ｶﾞ", u"ガ", true}, {u"演魁", u"炎", false}, {u"炎魁", u"炎", true},
        {u"演演魁", u"炎", false}, {u"演炎", u"炎", true}, {u"x演演炎", u"炎", true}, {u"ｱ演演魁", u"炎", false},
        {u"ｶﾞ", u"ガ", true},   {u"ガ", u"ｶﾞ", true},   {u"ｶ", u"ガ", false},  {u"ｶﾞ", u"カ", true /* the full check tells */},
        {u"ＡＢ", u"ab", true}, {u"aＢ", u"AB", true},  {u"ab", u"ac", false}, {u"〜", u"~", true},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = cp932::encode(c.text).bytes;
        const QString word = searchfold::fold(c.word);
        EXPECT_EQ(searchfold::Cp932Word(word).mayBeIn(bytes.constData(), bytes.size()), c.found)
            << QString::fromUtf16(c.text).toStdString() << " / " << word.toStdString();
    }
    // A character no text of that code page can hold: no form at all.
    EXPECT_FALSE(searchfold::Cp932Word(u"\U0001F600").possible());
    EXPECT_FALSE(searchfold::Cp932Word(u"\uAC00").possible());
}

// A card may write a character in a code other than the one this program writes (the rows that are
// only ever read, a symbol's second code): its page is found by that character all the same.
TEST(HistorySearch, ACharacterInAnyOfItsCodesOnTheCardIsFound) {
    ArchiveFixture f;
    const struct {
        const char* bytes;
        const char16_t* word;
    } cases[] = {
        {"\xED\x40\x82\xCC\x8C\x8F", u"纊"}, {"\x87\x90\x82\xCC\x8C\x8F", u"≒"}, {"\xFA\x4A\x82\xCC\x8C\x8F", u"Ⅰの"},
        {"\xEE\xF9\x82\xCC\x8C\x8F", u"￢の件"}, {"\xEE\xFA\x82\xCC\x8C\x8F", u"￤"},
    };
    std::vector<MessageRecord> card;
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
        card.insert(card.begin(), cardPage(i, cp932::decode(cases[i].bytes), at(1 + i)));
    ASSERT_EQ(f.archive.recordReading(QStringLiteral("/card"), card, 1).added, static_cast<int>(std::size(cases)));
    for (const auto& c : cases)
        EXPECT_EQ(f.texts(HistoryQuery{.text = QString::fromUtf16(c.word)}), QStringList{cp932::decode(c.bytes)})
            << QString::fromUtf16(c.word).toStdString();
}

TEST(HistorySearch, DateRangeCallTypeAndStateCombine) {
    ArchiveFixture f;
    std::vector<MessageRecord> card{
        cardPage(5, QStringLiteral("五 会議"), at(5, 23), MessageState::Unread, 'C'),
        cardPage(4, QStringLiteral("四 会議"), at(4, 0), MessageState::Protected, 'B'),
        cardPage(3, QStringLiteral("三 会議"), at(3), MessageState::Read, 'A'),
        cardPage(2, QStringLiteral("二 会議"), at(2), 0x01, 'B'), // any other state byte reads as read
        cardPage(1, QStringLiteral("一 会議"), at(1), MessageState::ProtectedRead, 'A'),
    };
    f.archive.recordReading(QStringLiteral("/card"), card, 1);
    card.erase(card.begin() + 2); // number 3 deleted from the card
    f.archive.recordReading(QStringLiteral("/card"), card, 2);
    using S = HistoryQuery::State;
    const struct {
        const char* name;
        HistoryQuery query;
        QStringList found;
    } cases[] = {
        {"from", {.from = QDate(2026, 12, 4)}, {QStringLiteral("五 会議"), QStringLiteral("四 会議")}},
        {"to, inclusive of its last minute", {.to = QDate(2026, 12, 5)}, {QStringLiteral("五 会議"), QStringLiteral("四 会議"), QStringLiteral("三 会議"), QStringLiteral("二 会議"), QStringLiteral("一 会議")}},
        {"one day", {.from = QDate(2026, 12, 4), .to = QDate(2026, 12, 4)}, {QStringLiteral("四 会議")}},
        {"empty range", {.from = QDate(2026, 12, 6), .to = QDate(2026, 12, 30)}, {}},
        {"call B", {.callType = 'B'}, {QStringLiteral("四 会議"), QStringLiteral("二 会議")}},
        {"unread", {.state = S::Unread}, {QStringLiteral("五 会議")}},
        {"read", {.state = S::Read}, {QStringLiteral("三 会議"), QStringLiteral("二 会議")}},
        {"protected", {.state = S::Protected}, {QStringLiteral("四 会議"), QStringLiteral("一 会議")}},
        {"gone from the card", {.state = S::Gone}, {QStringLiteral("三 会議")}},
        {"call A and protected", {.callType = 'A', .state = S::Protected}, {QStringLiteral("一 会議")}},
        {"text, range and call", {.text = QStringLiteral("会議"), .from = QDate(2026, 12, 2), .to = QDate(2026, 12, 4), .callType = 'B'}, {QStringLiteral("四 会議"), QStringLiteral("二 会議")}},
        {"long word, range and state", {.text = QStringLiteral("四 会議"), .from = QDate(2026, 12, 1), .state = S::Protected}, {QStringLiteral("四 会議")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.texts(c.query), c.found) << c.name;
        EXPECT_EQ(f.archive.count(c.query), c.found.size()) << c.name;
    }
}

// A short word that lies in many terms of the text index is found by the scan of the texts, one
// that lies in few through the text index: both give the same pages.
TEST(HistorySearch, CommonAndRareShortWordsAreFoundAlike) {
    ArchiveFixture f;
    std::vector<MessageRecord> card;
    for (int i = 0; i < 300; ++i) // "の" before 300 different characters: it lies in 300 terms
        card.insert(card.begin(), cardPage(i, QStringLiteral("山の") + QChar(char16_t(0x4E00 + i)) + QStringLiteral("です"), at(1 + i / 24, i % 24)));
    f.archive.recordReading(QStringLiteral("/card"), card, 1);
    EXPECT_EQ(f.archive.count(HistoryQuery{.text = QStringLiteral("の")}), 300);
    EXPECT_EQ(f.archive.count(HistoryQuery{.text = QStringLiteral("山")}), 300);
    EXPECT_EQ(f.archive.count(HistoryQuery{.text = QStringLiteral("の") + QChar(char16_t(0x4E00 + 7))}), 1);
    EXPECT_EQ(f.archive.count(HistoryQuery{.text = QStringLiteral("す")}), 300); // at the end of every text
    const auto first = f.archive.search(HistoryQuery{.text = QStringLiteral("の")}, 5);
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first[0].number, 299);
}

// A word of three characters at an odd place lies between two terms of its text; where the terms
// on one side are too many to ask for, the other side alone finds it, and only where it stands.
TEST(HistorySearch, AThreeCharacterWordBesideTooManyTermsIsFoundWhereItStands) {
    ArchiveFixture f;
    std::vector<MessageRecord> card;
    for (int i = 0; i < HistoryArchive::kMostShortWordTerms + 44; ++i) // each "Xです" a term ending in "です"
        card.insert(card.begin(), cardPage(i, QChar(char16_t(0x4E00 + i)) + QStringLiteral("です"), at(1 + i / 24, i % 24)));
    card.insert(card.begin(), cardPage(1000, QStringLiteral("雨ですねえ"), at(20))); // its "雨です" sorts last
    card.insert(card.begin(), cardPage(1001, QStringLiteral("ますねえ"), at(21)));
    f.archive.recordReading(QStringLiteral("/card"), card, 1);
    EXPECT_EQ(f.texts(HistoryQuery{.text = QStringLiteral("ですね")}), QStringList{QStringLiteral("雨ですねえ")});
    EXPECT_EQ(f.texts(HistoryQuery{.text = QStringLiteral("すねえ")}),
              (QStringList{QStringLiteral("ますねえ"), QStringLiteral("雨ですねえ")}));
}

TEST(HistorySearch, PagesFollowEachOtherWithoutGapOrRepeat) {
    ArchiveFixture f;
    std::vector<MessageRecord> card;
    for (int n = 0; n < 250; ++n)
        card.insert(card.begin(), cardPage(n, QStringLiteral("頁 %1 の本文").arg(n), at(1 + n / 20, n % 20)));
    f.archive.recordReading(QStringLiteral("/card"), card, 1);
    for (const QString& term : {QString(), QStringLiteral("本文"), QStringLiteral("の本文")}) {
        std::vector<qint32> numbers;
        std::optional<qint64> before;
        for (;;) {
            const auto page = f.archive.search(HistoryQuery{.text = term}, 40, before);
            if (page.empty())
                break;
            for (const HistoryPage& p : page)
                numbers.push_back(p.number);
            before = page.back().id;
        }
        ASSERT_EQ(numbers.size(), 250u) << term.toStdString();
        for (int i = 0; i < 250; ++i)
            EXPECT_EQ(numbers[i], 249 - i);
    }
}

} // namespace
