#include "editors/EditorRows.h"

#include "text/Cp932.h"

#include <algorithm>

namespace editorrows {

namespace {

QString blanks(qsizetype column, qsizetype used) {
    return QString(std::max<qsizetype>(0, column - used), u' ');
}

qsizetype byteLength(const QString& text) {
    return cp932::encode(text).bytes.size();
}

} // namespace

QString paddedByCharacters(const QString& first, const QString& second) {
    return first + blanks(kFirstColumn, first.size()) + second + blanks(kSecondColumn, second.size());
}

QString paddedByBytes(const QString& first, const QString& second) {
    return first + blanks(kFirstColumn, byteLength(first)) + second +
           blanks(kSecondColumn, byteLength(second));
}

} // namespace editorrows
