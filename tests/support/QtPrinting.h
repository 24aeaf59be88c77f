#pragma once

#include <QByteArray>
#include <QString>
#include <ostream>

// Texts in test failures as text, not as arrays of code units.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// Bytes in test failures as escaped text: CR and LF as \r and \n, other control bytes, bytes
// beyond ASCII, quotes and backslashes as \xHH.
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"';
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '\r')
            *os << "\\r";
        else if (u == '\n')
            *os << "\\n";
        else if (u < 0x20 || u >= 0x7F || u == '"' || u == '\\')
            *os << "\\x"
                << "0123456789ABCDEF"[u >> 4] << "0123456789ABCDEF"[u & 15];
        else
            *os << c;
    }
    *os << '"';
}
