#pragma once

#include <QString>
#include <QStringView>

// The text without its leading and trailing ASCII spaces; other blanks (tabs, U+3000) stay.
inline QString trimBlanks(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.sliced(begin, end - begin).toString();
}
