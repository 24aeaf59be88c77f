#include "tools/AcceptList.h"

#include <QStringList>

#include <algorithm>

namespace feed {

std::optional<AcceptList> AcceptList::parse(QStringView text, QString* error) {
    AcceptList list;
    int lineNumber = 0;
    for (QStringView line : text.split(u'\n')) {
        ++lineNumber;
        if (const qsizetype hash = line.indexOf(u'#'); hash >= 0)
            line = line.left(hash);
        QString blanked = line.toString();
        blanked.replace(u'\t', u' ').replace(u'\r', u' ');
        const QStringList words = blanked.split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const auto refuse = [&](const QString& why) {
            *error = QStringLiteral("line %1: %2").arg(lineNumber).arg(why);
            return std::nullopt;
        };
        // Addresses are decimal digits only, with leading zeros as the decoder prints capcodes; a
        // capcode has at most ten digits.
        const bool digits =
            words[0].size() <= 12 &&
            std::all_of(words[0].begin(), words[0].end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!digits)
            return refuse(QStringLiteral("\"%1\" is not a pager address").arg(words[0]));
        const std::uint64_t address = words[0].toULongLong();
        std::optional<char> callType;
        if (words.size() >= 2) {
            if (words[1] != u"A" && words[1] != u"B" && words[1] != u"C")
                return refuse(QStringLiteral("the call type is A, B or C, not \"%1\"").arg(words[1]));
            callType = static_cast<char>(words[1][0].unicode());
        }
        if (words.size() > 2)
            return refuse(QStringLiteral("an address and at most a call type"));
        list.entries_[address] = callType;
    }
    return list;
}

std::optional<char> AcceptList::callTypeFor(std::uint64_t address, std::optional<int> function) const {
    if (entries_.empty())
        return defaultCallType(function);
    const auto entry = entries_.find(address);
    if (entry == entries_.end())
        return std::nullopt;
    return entry->second ? *entry->second : defaultCallType(function);
}

char AcceptList::defaultCallType(std::optional<int> function) {
    switch (function.value_or(0)) {
    case 1:
        return 'B';
    case 2:
    case 3:
        return 'C';
    default:
        return 'A';
    }
}

QString AcceptList::exampleFile() {
    return QStringLiteral(
        "# The pager addresses whose pages `vorlix-card feed` takes from the decoder, one a line.\n"
        "#\n"
        "#   1234567      its pages get the call type of their function: 0 A, 1 B, 2 C, 3 C\n"
        "#                (FLEX pages carry no function and get A)\n"
        "#   1234568 B    its pages all get call type B (or A, or C)\n"
        "#\n"
        "# With no address listed, as now, every page the decoder prints is taken.\n");
}

} // namespace feed
