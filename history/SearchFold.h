#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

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

// The code page 932 bytes that a text in that code page holds wherever its folded form holds the
// folded word: of each character of the word the one character that folds to it, encoded. Empty
// where a character of the word folds from more than one (a letter of either case or width, a kana
// of either width, a blank) or from one that code page does not hold: only the full check can tell
// then. A text without these bytes does not hold the word, which the scan of the texts learns
// without decoding and folding the text.
QByteArray cp932Needle(QStringView foldedWord);

} // namespace searchfold
