#include "channels/Channels.h"

#include "channels/ChannelNodes.h"
#include "platform/Clock.h"
#include "store/MessageStore.h"
#include "text/Cp932.h"

#include <QDate>

namespace {

constexpr qint16 kCallA = 65;
constexpr qint16 kCallB = 66;
constexpr qint16 kCallC = 67;

// Blanks around a keyword: the ASCII space and the ideographic space U+3000. A keyword typed with
// a Japanese input method often carries a full-width blank at its end, which the user means as
// nothing; blanks inside the keyword are part of it.
bool isKeywordBlank(QChar c) {
    return c == u' ' || c == u'\u3000';
}

} // namespace

Channels::Channels(MessageStore& store, const Clock& clock, QObject* parent)
    : QObject(parent), ChannelView(kMessageTableSize), store_(store), clock_(clock) {
}

Channels::Outcome Channels::SelectChannel(const QString& key, const QString& caption, std::function<void()> then) {
    CurrentChannelKey = key;
    if (!store_.LoadCardMessages([this, key, then = std::move(then)] {
            applyKey(key);
            if (then)
                then();
        }))
        return Outcome::Ended;
    CurrentChannelCaption = caption;
    return channelkeys::isGroupKey(key) ? Outcome::Unchanged : Outcome::Listed;
}

bool Channels::RefreshChannel(std::function<void()> then) {
    return store_.LoadCardMessages([this, then = std::move(then)] {
        applyKey(CurrentChannelKey);
        if (then)
            then();
    });
}

void Channels::ApplyCurrentChannel() {
    applyKey(CurrentChannelKey);
}

bool Channels::SearchKeyword(const QString& keyword, std::function<void()> then) {
    return store_.LoadCardMessages([this, keyword, then = std::move(then)] {
        FilterByKeyword(keyword);
        if (then)
            then();
    });
}

void Channels::applyKey(const QString& key) {
    using namespace channelkeys;
    if (key == CallA)
        FilterByCall(kCallA);
    else if (key == CallB)
        FilterByCall(kCallB);
    else if (key == CallC)
        FilterByCall(kCallC);
    else if (key == Unread || key == Read || key == Preserve)
        FilterByState(key);
    else if (key == Today || key == Yesterday || key == TwoDaysAgo)
        FilterByDate(key);
    else if (!isGroupKey(key))
        FilterByKeyword(key); // the top node's empty key and every favourite's keyword
}

template <typename Passes> void Channels::runFilter(Passes passes) {
    ChannelViewCount = 0;
    const int count = std::min<int>(store_.MessageCount, kMessageTableSize);
    for (int p = 0; p < count; ++p) {
        const MessageRecord& record = store_.MessageTable[static_cast<size_t>(p)];
        if (passes(record))
            ChannelView[static_cast<size_t>(ChannelViewCount++)] = record;
    }
    ChannelTotalText = totalText(ChannelViewCount);
    emit channelTotalChanged(ChannelTotalText);
}

void Channels::FilterByCall(qint16 code) {
    runFilter([code](const MessageRecord& r) { return r.CallType == code; });
}

void Channels::FilterByState(const QString& key) {
    const int wanted = key == channelkeys::Unread ? 1 : key == channelkeys::Read ? 2 : 3;
    runFilter([wanted](const MessageRecord& r) { return ClassifyState(r.State) == wanted; });
}

void Channels::FilterByKeyword(const QString& keyword) {
    // The card's texts hold what code page 932 reads; a keyword typed where the wave dash is 〜
    // (U+301C) is compared in that form, so it finds the ～ of the card.
    const QString trimmed = cp932::readBackForm(trimKeyword(keyword));
    runFilter([&trimmed](const MessageRecord& r) { return KeywordMatches(r.Text, trimmed); });
}

void Channels::FilterByDate(const QString& key) {
    // The day is taken from the clock at each run, so the same channel lists other messages after
    // midnight. A message's day is compared as a whole date, 1996 + Year: a comparison of two-digit
    // year texts would never match a page from 2000 on, whose year text has three digits.
    const QDate today = clock_.now().date();
    const QDate target = key == channelkeys::Today       ? today
                         : key == channelkeys::Yesterday ? today.addDays(-1)
                                                         : today.addDays(-2);
    const int year = target.year();
    const int month = target.month();
    const int day = target.day();
    runFilter(
        [=](const MessageRecord& r) { return r.fullYear() == year && r.Month == month && r.Day == day; });
}

int Channels::ClassifyState(quint8 state) {
    if (state == MessageState::ProtectedRead || state == MessageState::Protected)
        return 3;
    if (state == MessageState::Read)
        return 2;
    if (state == MessageState::Unread)
        return 1;
    return 2;
}

bool Channels::KeywordMatches(const QString& text, const QString& keyword) {
    if (keyword.isEmpty())
        return true; // the top node's empty key lists every message
    return text.contains(keyword, Qt::CaseSensitive);
}

QString Channels::trimKeyword(const QString& keyword) {
    qsizetype begin = 0;
    qsizetype end = keyword.size();
    while (begin < end && isKeywordBlank(keyword[begin]))
        ++begin;
    while (end > begin && isKeywordBlank(keyword[end - 1]))
        --end;
    return keyword.mid(begin, end - begin);
}

QString Channels::totalText(int count) {
    return QStringLiteral("このチャネルのメッセージ総数は ") + QString::number(count) +
           QStringLiteral("件です。");
}
