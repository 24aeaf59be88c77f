#include "channels/MessageList.h"

#include "card/CardCommandQueue.h"
#include "channels/BusyIndicator.h"
#include "channels/Channels.h"
#include "channels/MessageDisplay.h"
#include "channels/MessageListView.h"
#include "platform/Prompts.h"
#include "store/MessageStore.h"
#include "text/Blanks.h"

namespace listline {

QStringList build(const std::vector<MessageRecord>& view, int count) {
    QStringList lines;
    lines.reserve(count);
    for (int p = count - 1; p >= 0; --p)
        lines.append(formatListLine(view[static_cast<size_t>(p)], count - p));
    return lines;
}

QString textPart(QStringView line) {
    // After the time's colon come two minute digits and two blanks; the text part starts with the
    // second blank.
    const qsizetype colon = line.indexOf(u':');
    const qsizetype start = colon < 0 ? 3 : colon + 4;
    if (start >= line.size())
        return {};
    return line.mid(start).toString();
}

QString markedRead(QStringView line) {
    return QStringLiteral("  ") + line.mid(std::min<qsizetype>(1, line.size()));
}

QString markedProtected(QStringView line, int index) {
    const QStringView numberColumn = index < 9 ? u"  " : index < 99 ? u" " : u"";
    return kProtectedMarker + numberColumn + trimBlanks(line.mid(std::min<qsizetype>(1, line.size())));
}

QString markedUnprotected(QStringView line) {
    return kUnprotectedMarker + line.mid(std::min<qsizetype>(1, line.size()));
}

bool isSplitMark(QStringView mark) {
    return mark.size() == 2 && mark[0] == u'$' && mark[1] >= u'0' && mark[1] <= u'9';
}

QString assemble(const QStringList& texts, int index) {
    const QString t = texts.value(index);
    const QString trimmed = trimBlanks(t);
    const QString mark = trimmed.right(2);
    if (!isSplitMark(mark))
        return t;
    // The first part without its mark, then the parts on the lines below, which begin with the same
    // mark; every part but the last also ends with it. Lines between them that do not begin with
    // the mark belong to other messages and are passed over.
    QString joined = trimmed.chopped(2);
    for (qsizetype j = index + 1; j < texts.size(); ++j) {
        const QString s = trimBlanks(texts[j]);
        if (!s.startsWith(mark))
            continue;
        if (s.endsWith(mark)) {
            // A part that is nothing but the mark adds nothing.
            if (s.size() > 4)
                joined += QStringView(s).mid(2, s.size() - 4);
            continue;
        }
        joined += QStringView(s).mid(2);
        break;
    }
    return joined;
}

} // namespace listline

MessageList::MessageList(Channels& channels, MessageStore& store, CardCommandQueue& commands, Prompts& prompts)
    : channels_(channels), store_(store), commands_(commands), prompts_(prompts) {
}

void MessageList::attach(MessageListView& view, MessageDisplay& display, BusyIndicator* busy) {
    view_ = &view;
    display_ = &display;
    busy_ = busy;
}

void MessageList::detach() {
    view_ = nullptr;
    display_ = nullptr;
    busy_ = nullptr;
}

void MessageList::FillMessageList() {
    if (!attached())
        return;
    const int count = channels_.ChannelViewCount;
    if (count <= 0) {
        view_->clearLines();
        return;
    }
    // The lines replace the list's (which keeps the rows whose text is the same).
    view_->setLines(listline::build(channels_.ChannelView, count));
    view_->selectLine(count - 1);
}

void MessageList::RefreshMessageList(std::function<void()> then) {
    channels_.ApplyCurrentChannel();
    FillMessageList();
    if (then)
        then();
}

qint32 MessageList::LineMessageNumber(int line) const {
    const int p = channels_.ChannelViewCount - 1 - line;
    if (line < 0 || p < 0)
        return 0;
    return channels_.ChannelView[static_cast<size_t>(p)].MessageNumber;
}

int MessageList::FindMessageLine(qint32 number) const {
    for (int p = 0; p < channels_.ChannelViewCount; ++p)
        if (channels_.ChannelView[static_cast<size_t>(p)].MessageNumber == number)
            return channels_.ChannelViewCount - p - 1;
    return -1;
}

QString MessageList::LineMessageText(int line) const {
    if (!view_ || line < 0 || line >= view_->lineCount())
        return {};
    return listline::textPart(view_->line(line));
}

QString MessageList::AssembleMessageText(int line) const {
    const QString t = LineMessageText(line);
    if (!listline::isSplitMark(trimBlanks(t).right(2)))
        return t;
    QStringList texts;
    texts.reserve(view_->lineCount() - line);
    for (int j = line; j < view_->lineCount(); ++j)
        texts.append(LineMessageText(j));
    return listline::assemble(texts, 0);
}

int MessageList::selectedListLine() const {
    if (!attached())
        return -1;
    const int i = view_->selectedLine();
    return i >= 0 && i < view_->lineCount() ? i : -1;
}

void MessageList::ShowMessageLine() {
    const int i = selectedListLine();
    if (i < 0)
        return;
    ShownLineText = LineMessageText(i);
    ShownNumber = LineMessageNumber(i);
    ShownText = AssembleMessageText(i);
    display_->DrawMessage(ShownText);
    if (view_->line(i).startsWith(listline::kUnreadMarker))
        MarkMessageRead(i);
}

void MessageList::ShowNextMessage() {
    const int i = selectedListLine();
    if (i < 0 || i + 1 >= view_->lineCount())
        return;
    view_->selectLine(i + 1);
}

void MessageList::ShowPreviousMessage() {
    if (!attached())
        return;
    const int i = view_->selectedLine();
    if (i <= 0)
        return;
    view_->selectLine(i - 1);
}

void MessageList::MarkMessageRead(int line) {
    if (!attached() || line < 0 || line >= view_->lineCount())
        return;
    // The marker changes at once; nothing waits for the card to carry the command out.
    view_->setLine(line, listline::markedRead(view_->line(line)));
    commands_.setAttributes(LineMessageNumber(line), 0, 1);
}

void MessageList::DeleteSelectedMessage() {
    // With an empty list there is no message to delete: nothing is asked and nothing is sent.
    if (!attached() || view_->lineCount() == 0)
        return;
    int d = std::max(view_->selectedLine(), 0);
    // The message is known by its number before the question: while the question waits for the
    // user, the timer's check may rebuild the list, and a line index would then name another message.
    const qint32 number = LineMessageNumber(d);
    const QString question =
        QStringLiteral("No") + QString::number(d + 1) + QStringLiteral("のメッセージを削除しますか？");
    if (prompts_.show(question, QStringLiteral("メッセージの削除"), Prompts::Icon::Question,
                      Prompts::Buttons::OkCancel) != Prompts::Answer::Ok)
        return;
    // The confirmed message left the card meanwhile (the card dropped it for a new page): nothing
    // is deleted in its place.
    if (!isOnCard(number))
        return;
    // The line after the deletion is taken from where the message stands now.
    if (const int now = FindMessageLine(number); now >= 0)
        d = now;

    // The window waits for the refilled list, which needs the card to have deleted the message: the
    // busy cursor shows until the reading behind the deletion is in.
    if (busy_)
        busy_->begin();
    commands_.deleteMessage(number);
    const bool reading = channels_.RefreshChannel([this, d] {
        if (busy_)
            busy_->end();
        if (!attached())
            return;
        FillMessageList();
        if (store_.MessageCount == 1 || view_->lineCount() == 0)
            return;
        // The line above the deleted one, or the top line when the first was deleted. When the list
        // came back shorter than that (a group heading keeps its old view), the newest line stays
        // selected.
        const int next = d > 0 ? d - 1 : 0;
        if (next < view_->lineCount())
            view_->selectLine(next);
    });
    if (!reading && busy_)
        busy_->end();
}

bool MessageList::isOnCard(qint32 number) const {
    const int count = std::min<int>(store_.MessageCount, static_cast<int>(store_.MessageTable.size()));
    for (int p = 0; p < count; ++p)
        if (store_.MessageTable[static_cast<size_t>(p)].MessageNumber == number)
            return true;
    return false;
}

void MessageList::ToggleProtection() {
    const int i = selectedListLine();
    if (i < 0)
        return;
    const QString line = view_->line(i);
    if (line.startsWith(listline::kProtectedMarker)) {
        view_->setLine(i, listline::markedUnprotected(line));
        commands_.setAttributes(LineMessageNumber(i), 0, 1);
    } else {
        // The message protected is the one on display, which its selection has marked read, so the
        // command says read as well. Leaving the flag as the last command left it would protect a
        // read message as unread when no attribute command was sent before in the run.
        view_->setLine(i, listline::markedProtected(line, i));
        commands_.setAttributes(LineMessageNumber(i), 1, 1);
    }
}
