#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Code page 932 as Windows has it: the one codec for the card's texts and the program's files.
//
// Decoding follows the Windows table everywhere, including the bytes other converters get wrong:
// 0x1A, 0x1C and 0x7F stay control characters, 0x80 is U+0080, 0xA0 is U+F8F0, 0xFD to 0xFF are
// U+F8F1 to U+F8F3, 0x8160 is U+FF5E, 0x815F is U+FF3C, the NEC row 13 and both IBM extension blocks
// decode, and the user-defined block 0xF040 to 0xF9FC is U+E000 onwards. A lead byte without a valid
// trail byte, or a pair that no character holds, decodes to U+30FB (the code page's default
// character) and consumes only the lead byte unless the trail byte is itself a double-byte trail.
namespace cp932 {

QString decode(QByteArrayView bytes);

// Decodes into a caller's buffer: appends to `out` without clearing it. For hot paths.
void decodeAppend(QByteArrayView bytes, QString& out);

// Decodes into `out`, which has room for bytes.size() characters; returns the characters written.
qsizetype decodeInto(QByteArrayView bytes, char16_t* out);

struct Encoded {
    QByteArray bytes;
    bool complete = true; // false when a character has no code in code page 932 (written as '?')
};

// Encodes with the code Windows chooses where a character has several: the lowest code, except that
// the NEC-selected IBM extension rows (lead bytes 0xED and 0xEE) are only ever read. The characters
// other systems give for the JIS characters that Windows reads differently (〜 U+301C for ～, − U+2212
// for －, — U+2014 for ―, ‖ U+2016 for ∥, ¢ £ ¬ for ￠ ￡ ￢) are written with those characters' codes.
Encoded encode(QStringView text);

// The text as it reads back once written: each character that has a code becomes the character that
// code reads as (〜 U+301C becomes ～ U+FF5E; every other writable character stays), the others stay
// as they are. What is typed then compares with what was read from the card and the files.
QString readBackForm(QStringView text);

// True when the character can be written in code page 932.
bool canEncode(char16_t ch);

// The code page 932 bytes of one character: 0 when it has none, one byte below 0x100, else lead << 8 | trail.
quint16 codeOf(char16_t ch);

// The character of one code (single byte below 0x100): U+30FB when the code holds none.
char16_t charOf(quint16 code);

bool isLeadByte(unsigned char b);

} // namespace cp932
