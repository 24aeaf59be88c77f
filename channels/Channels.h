#pragma once

#include "channels/Favorites.h"
#include "store/MessageRecord.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class Clock;
class MessageStore;

// The current channel: which node was clicked last and the copies of its messages that the list,
// the display windows and printing show. Every filter replaces the view with the messages of the
// table that pass its test, in table order (newest first), and sets the channel total.
class Channels final : public QObject {
    Q_OBJECT
public:
    Channels(MessageStore& store, const Clock& clock, QObject* parent = nullptr);

    // What a channel click leads to.
    enum class Outcome {
        Listed,    // the view holds the channel's messages: refill the list
        Unchanged, // a group heading: view, total and list stay as they were
        Ended,     // the card's volume is gone and the program has been told to end
    };

    // Each of the three reloads the card: the reading is asked for behind the card commands already
    // asked for, and the filter runs, followed by `then`, when it has arrived.

    // A click on the node with this key and caption: reloads the card and runs the key's filter.
    Outcome SelectChannel(const QString& key, const QString& caption, std::function<void()> then = {});
    // Reloads the card and runs the current channel's filter again; key and caption stay. False when
    // the program has been told to end.
    bool RefreshChannel(std::function<void()> then = {});
    // Runs the current channel's filter again over the table as last read, without reading the card:
    // for a caller that has just read it (the new-message check).
    void ApplyCurrentChannel();
    // The find dialog's search: reloads the card and runs the keyword filter; the current channel
    // stays what it was. False when the program has been told to end.
    bool SearchKeyword(const QString& keyword, std::function<void()> then = {});

    void FilterByCall(qint16 code);
    void FilterByState(const QString& key);
    void FilterByKeyword(const QString& keyword);
    void FilterByDate(const QString& key);

    // 1 unread, 2 read, 3 protected.
    static int ClassifyState(quint8 state);
    // The keyword occurs in the text, compared exactly: no folding of case, width or kana.
    static bool KeywordMatches(const QString& text, const QString& keyword);
    // The keyword without the blanks around it (see the definition for which blanks).
    static QString trimKeyword(const QString& keyword);
    // "このチャネルのメッセージ総数は 12件です。"
    static QString totalText(int count);

    std::vector<MessageRecord> ChannelView; // kMessageTableSize records, the first ChannelViewCount in use
    qint16 ChannelViewCount = 0;
    QString CurrentChannelKey;
    QString CurrentChannelCaption;
    QString ChannelTotalText; // empty until the first filter run

    // The favourite channels as the last build of the tree read them from index.dat.
    FavoritesTable favorites;

signals:
    // Every filter run ends with the new total text, for the status bar.
    void channelTotalChanged(const QString& text);

private:
    // Runs the filter of a key; a group heading runs none.
    void applyKey(const QString& key);
    template <typename Passes> void runFilter(Passes passes);

    MessageStore& store_;
    const Clock& clock_;
};
