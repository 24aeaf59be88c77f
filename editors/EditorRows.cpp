#include "editors/EditorRows.h"

#include "text/Cp932.h"

#include <algorithm>

namespace editorrows {

namespace {

QString blanks(qsizetype column, qsizetype used) {
    return QString(std::max<qsizetype>(0, column - used), u' ');
}

// The blanks after the first text: at least one, so that a name or alias as long as its column or
// longer stays apart from the keyword or address that follows it on screen.
QString firstBlanks(qsizetype used) {
    return QString(std::max<qsizetype>(1, kFirstColumn - used), u' ');
}

qsizetype byteLength(const QString& text) {
    return cp932::encode(text).bytes.size();
}

} // namespace

QString paddedByCharacters(const QString& first, const QString& second) {
    return first + firstBlanks(first.size()) + second + blanks(kSecondColumn, second.size());
}

QString paddedByBytes(const QString& first, const QString& second) {
    return first + firstBlanks(byteLength(first)) + second +
           blanks(kSecondColumn, byteLength(second));
}

} // namespace editorrows
