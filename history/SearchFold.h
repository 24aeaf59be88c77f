#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <vector>

// The form in which the history compares texts: what a user would call the same characters compare
// equal. Half-width and full-width forms fold together (ＡＢＣ is ABC, ｶﾀｶﾅ and ｶﾞ are カタカナ and ガ),
// case folds (ABC is abc, also for full-width and other cased letters), the characters input methods
// type for the JIS forms code page 932 reads differently (〜 U+301C, − U+2212, — U+2014, ‖ U+2016,
// ¢ £ ¬) fold with those forms (～ is ~ is 〜), the ideographic space is a blank, and control
// characters (which no one can type into a search) become blanks. The card's texts are folded as
// they are indexed and the user's words as they are searched for.
namespace searchfold {

QString fold(QStringView text);
// The same into `out`, whose storage is reused (the scan of the texts folds one text per page).
void foldInto(QStringView text, QString& out);

// The words of a search: the folded text split at blanks (ASCII and ideographic); an empty list
// when the text holds nothing but blanks.
QStringList words(QStringView search);

// Whether every word (each already folded) occurs in a text in UTF-8, as SQLite holds it, once the
// text is folded; it is folded as it is decoded (the scan of the archive's
// texts runs this once per page). Bytes that are not UTF-8 fold as U+FFFD.
bool containsAllUtf8(const char* text, qsizetype bytes, const QStringList& foldedWords);
// The same for a text in code page 932.
bool containsAllCp932(const char* text, qsizetype bytes, const QStringList& foldedWords);

// Where a text in code page 932 can hold a folded word, found in its bytes without decoding and
// folding it (the scan of the texts runs this once per page). Of each character of the word, the
// bytes of every character that folds to it (either case and width of a letter, either width of a
// kana, each form of a dash) and of every half-width kana and sound mark that fold to it together
// (ｶﾞ for ガ). A text whose fold holds the word holds one of these forms at the start of one of its
// characters; a match there is where the text may hold it (a half-width kana before a sound mark
// folds otherwise), which the full check then tells. Matches begin only where a character begins,
// never at the second byte of a double-byte character. The forms are the codes cp932::encode writes,
// which is how the archive keeps a text (the bytes it holds read back as that text): a character's
// other codes (the rows that are only ever read, a symbol's second code) are not looked for, nor bytes
// that decode to the default character (a pair no character holds, a lead byte alone).
class Cp932Word {
public:
    explicit Cp932Word(QStringView foldedWord);
    // False when no text in code page 932 holds the word: a character of it folds from none there.
    bool possible() const { return possible_; }
    bool mayBeIn(const char* text, qsizetype bytes) const;

private:
    struct Form {
        unsigned char size; // 1 or 2
        unsigned char bytes[2];
    };
    bool matchesFrom(size_t step, const unsigned char* at, const unsigned char* end) const;

    std::vector<std::vector<Form>> steps_; // the forms of each character of the word
    std::vector<unsigned char> lastBytes_; // the last bytes of the forms of its first character
    bool possible_ = true;
};

} // namespace searchfold
