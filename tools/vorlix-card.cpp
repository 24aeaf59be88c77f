// vorlix-card: makes simulated cards, lets them receive pages and lists a card's message file as the
// program shows it. Arguments and output are UTF-8; the card's texts are code page 932.
//
//   vorlix-card init DIR
//   vorlix-card page DIR [--call A|B|C] [--at "YYYY-MM-DD HH:MM"] TEXT
//   vorlix-card demo DIR
//   vorlix-card list DIR [--memory]
//   vorlix-card feed DIR [--accept FILE]
//   vorlix-card COMMAND --help, vorlix-card --version
//
// A failure prints one line on stderr, changes nothing and ends with a non-zero status: 1 when the
// card or the text refuses, 2 for arguments that are not understood.

#include "cardsim/SimCard.h"
#include "platform/Clock.h"
#include "platform/DataFile.h"
#include "platform/NativePath.h"
#include "store/CardFile.h"
#include "store/MessageListLine.h"
#include "text/Cp932.h"
#include "tools/AcceptList.h"
#include "tools/CardPage.h"
#include "tools/FeedInput.h"
#include "tools/PagerFeed.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRefused = 1;
// An accept file lists pager addresses, one a line: a few KB at most.
constexpr qint64 kMaxAcceptFile = 1024 * 1024;
constexpr int kBadArguments = 2;

const char* const kUsage =
    "usage: vorlix-card init DIR\n"
    "       vorlix-card page DIR [--call A|B|C] [--at \"YYYY-MM-DD HH:MM\"] TEXT\n"
    "       vorlix-card demo DIR\n"
    "       vorlix-card list DIR [--memory]\n"
    "       vorlix-card feed DIR [--accept FILE]   (pager decoder lines on standard input)\n"
    "       vorlix-card COMMAND --help\n"
    "       vorlix-card --version\n";

// Each command's own usage, for COMMAND --help.
struct CommandUsage {
    const char* command;
    const char* usage;
};
const CommandUsage kCommandUsage[] = {
    {"init", "usage: vorlix-card init DIR\n"
             "Makes DIR a simulated card with no messages (DIR is made when missing); refuses a card.\n"},
    {"page", "usage: vorlix-card page DIR [--call A|B|C] [--at \"YYYY-MM-DD HH:MM\"] TEXT\n"
             "The card in DIR receives one page. --call sets the call type (default A), --at the time\n"
             "(default now). TEXT is at most 100 bytes in code page 932; -- ends the options.\n"},
    {"demo", "usage: vorlix-card demo DIR\n"
             "Makes DIR a card holding a day of sample messages.\n"},
    {"list", "usage: vorlix-card list DIR [--memory]\n"
             "Prints the card's MESSAGE.DAT as the program's list shows it, oldest first. --memory\n"
             "lists the card's memory instead, as the program's next read of the card will write it.\n"},
    {"feed", "usage: vorlix-card feed DIR [--accept FILE]\n"
             "Pages the card with every message a pager decoder prints on standard input, until the\n"
             "input ends or SIGINT or SIGTERM; --accept names the accept file (default DIR/feed.conf).\n"},
};

// "--help" or "-h" among a command's arguments, before a "--".
bool asksForHelp(const std::vector<QString>& args) {
    for (const QString& a : args) {
        if (a == u"--")
            return false;
        if (a == u"--help" || a == u"-h")
            return true;
    }
    return false;
}

int failWith(int status, const std::string& message) {
    std::fprintf(stderr, "vorlix-card: %s\n", message.c_str());
    return status;
}

void printUtf8(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
}

fs::path pathOf(const QString& arg) {
    return nativePath(arg);
}

std::string displayOf(const QString& text) {
    return text.toStdString();
}

using cardtool::makePage;
using cardtool::parseStamp;
using cardtool::Stamp;
using cardtool::stampOf;

// The accept file of a card folder, which init writes with its rules as comments.
fs::path acceptFileOf(const fs::path& card) {
    return card / "feed.conf";
}

bool writeAcceptExample(const fs::path& card, std::string* error) {
    std::ofstream out(acceptFileOf(card), std::ios::binary);
    const QByteArray text = feed::AcceptList::exampleFile().toUtf8();
    out.write(text.constData(), text.size());
    out.close();
    if (!out) {
        *error = acceptFileOf(card).string() + ": cannot write";
        return false;
    }
    return true;
}

int runInit(const std::vector<QString>& args) {
    if (args.size() != 1)
        return failWith(kBadArguments, "init takes one folder");
    std::string error;
    if (!cardsim::Card::create(pathOf(args[0]), &error) || !writeAcceptExample(pathOf(args[0]), &error))
        return failWith(kRefused, error);
    return 0;
}

int runPage(const std::vector<QString>& args) {
    std::optional<QString> folder, text, call, at;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!optionsEnded && (a == u"--call" || a == u"--at")) {
            if (i + 1 == args.size())
                return failWith(kBadArguments, displayOf(a) + " needs a value");
            (a == u"--call" ? call : at) = args[++i];
        } else if (!optionsEnded && a == u"--") {
            optionsEnded = true;
        } else if (!optionsEnded && a.startsWith(u"--")) {
            return failWith(kBadArguments, "unknown option " + displayOf(a));
        } else if (!folder) {
            folder = a;
        } else if (!text) {
            text = a;
        } else {
            return failWith(kBadArguments, "page takes one folder and one text");
        }
    }
    if (!folder || !text)
        return failWith(kBadArguments, "page needs a folder and a text");

    char callType = 'A';
    if (call) {
        if (*call != u"A" && *call != u"B" && *call != u"C")
            return failWith(kBadArguments, "the call type is A, B or C, not " + displayOf(*call));
        callType = static_cast<char>(call->at(0).unicode());
    }
    Stamp stamp = stampOf(QDateTime::currentDateTime());
    if (at) {
        const std::optional<Stamp> given = parseStamp(*at);
        if (!given)
            return failWith(kBadArguments,
                            "the time is \"YYYY-MM-DD HH:MM\", not \"" + displayOf(*at) + "\"");
        stamp = *given;
    }
    std::string error;
    std::optional<cardsim::Page> page = makePage(*text, callType, 0x00, stamp, &error);
    if (!page)
        return failWith(kRefused, error);
    std::optional<cardsim::Card> card = cardsim::Card::open(pathOf(*folder), &error);
    if (!card)
        return failWith(kRefused, error);
    if (!card->receive(*page, &error))
        return failWith(kRefused, error);
    return 0;
}

struct DemoMessage {
    int daysAgo;
    int hour, minute; // for today's messages, how long ago
    char callType;
    std::uint8_t state;
    const char16_t* text;
};

// A day on the card, oldest first: every call type and state, the four day channels, a message in
// two parts and one in three, a web link, a map reference, a mail address and a mail request.
const DemoMessage kDemo[] = {
    {6, 18, 20, 'B', 0x80, u"先日はありがとうございました。またよろしくお願いします。"},
    {4, 10, 5, 'C', 0xC0, u"<<128264000,503112000>> 駅前の喫茶店で待っています。"},
    {2, 9, 30, 'A', 0x80, u"お客様から電話がありました。折り返し連絡をお願いします。"},
    {2, 15, 45, 'B', 0x40, u"来週から新しいパスワードになります。忘れずに控えてください。"},
    {1, 11, 0, 'A', 0x80, u"http://www.example.co.jp/ を見てください"},
    {1, 17, 30, 'C', 0x80, u"連絡先が変わりました。 yamada@example.co.jp までお願いします。"},
    {1, 20, 10, 'A', 0x80, u"&12&今日は遅れます"},
    {0, 4, 40, 'A', 0x00, u"明日の会議は午後三時から第二会議室で$1"},
    {0, 4, 39, 'A', 0x00, u"$1行います。資料を持参してください。"},
    {0, 3, 15, 'B', 0x00, u"今週の当番は$2"},
    {0, 3, 14, 'B', 0x00, u"$2佐藤さん、鈴木さん、$2"},
    {0, 3, 14, 'B', 0x00, u"$2高橋さんです。"},
    {0, 1, 5, 'C', 0x00, u"ｼｷｭｳ ﾎﾝｼｬﾆ ﾃﾞﾝﾜｦ ｸﾀﾞｻｲ"},
    {0, 0, 20, 'A', 0x00, u"至急、本社の山田さんに電話してください。"},
};

int runDemo(const std::vector<QString>& args) {
    if (args.size() != 1)
        return failWith(kBadArguments, "demo takes one folder");
    const fs::path dir = pathOf(args[0]);
    std::string error;
    if (!cardsim::Card::create(dir, &error))
        return failWith(kRefused, error);
    std::optional<cardsim::Card> card = cardsim::Card::open(dir, &error);
    if (!card)
        return failWith(kRefused, error);

    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime midnight(now.date(), QTime(0, 0));
    for (const DemoMessage& m : kDemo) {
        QDateTime at;
        if (m.daysAgo > 0) {
            at = QDateTime(now.date().addDays(-m.daysAgo), QTime(m.hour, m.minute));
        } else {
            // Today's messages came in the last hours, but not before midnight.
            at = std::max(now.addSecs(-(m.hour * 3600 + m.minute * 60)), midnight);
        }
        std::optional<cardsim::Page> page =
            makePage(QString::fromUtf16(m.text), m.callType, m.state, stampOf(at), &error);
        if (!page || !card->receive(*page, &error))
            return failWith(kRefused, error);
    }
    if (!card->refresh())
        return failWith(kRefused, "cannot write MESSAGE.DAT");
    return 0;
}

// The list of every message: oldest at the top, line L showing table position count - 1 - L.
void printList(QByteArrayView cardFile) {
    CardFileHeader header;
    std::vector<MessageRecord> table(kMessageTableSize);
    const int count = cardfile::parseCardFile(cardFile, header, table);
    for (int line = 0; line < count; ++line)
        printUtf8(formatListLine(table[static_cast<std::size_t>(count - 1 - line)], line + 1));
}

int runList(std::vector<QString> args) {
    // --memory: the card's memory as the next refresh writes it, so that pages just received show
    // before the program has read the card.
    const auto memoryOption = std::find(args.begin(), args.end(), QStringLiteral("--memory"));
    const bool memory = memoryOption != args.end();
    if (memory)
        args.erase(memoryOption);
    if (args.size() == 1 && args[0].startsWith(u"--"))
        return failWith(kBadArguments, "unknown option " + displayOf(args[0]));
    if (args.size() != 1)
        return failWith(kBadArguments, "list takes one folder");
    const fs::path dir = pathOf(args[0]);
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return failWith(kRefused, displayOf(args[0]) + ": no such folder");
    if (memory) {
        std::string error;
        const std::optional<cardsim::Card> card = cardsim::Card::open(dir, &error);
        if (!card)
            return failWith(kRefused, error);
        const std::optional<std::vector<unsigned char>> file = card->nextMessageFile();
        if (!file)
            return failWith(kRefused, displayOf(args[0]) + ": the card's memory cannot be read");
        printList(QByteArrayView(reinterpret_cast<const char*>(file->data()),
                                 static_cast<qsizetype>(file->size())));
        return 0;
    }
    // The card's file as the program reads it: a regular file (a link to one is followed), never a
    // FIFO or a device, and no further than the card can hold.
    const QString file = QDir(args[0]).filePath(QStringLiteral("MESSAGE.DAT"));
    QByteArray bytes(cardfile::kLargestFile, Qt::Uninitialized);
    const regularfile::Outcome read = regularfile::readInto(QFile::encodeName(file).toStdString(), bytes.data(),
                                                            static_cast<std::size_t>(bytes.size()),
                                                            regularfile::Links::Follow);
    if (read.status == regularfile::Status::Missing)
        return failWith(kRefused, displayOf(args[0]) + ": not a card (no MESSAGE.DAT)");
    if (!read.ok())
        return failWith(kRefused, displayOf(unreadableText(file, read, cardfile::kLargestFile)));
    bytes.resize(static_cast<qsizetype>(read.size));
    printList(QByteArrayView(bytes));
    return 0;
}

// Pages the card with every message a pager decoder prints on standard input, until the input ends
// or SIGINT or SIGTERM stops it. Skipped lines, cut texts and refused pages get a line on stderr
// each, and the end a summary; the status is 1 when the card refused a page.
int runFeed(const std::vector<QString>& args) {
    std::optional<QString> folder, acceptFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == u"--accept") {
            if (i + 1 == args.size())
                return failWith(kBadArguments, "--accept needs a file");
            acceptFile = args[++i];
        } else if (args[i].startsWith(u"--")) {
            return failWith(kBadArguments, "unknown option " + displayOf(args[i]));
        } else if (!folder) {
            folder = args[i];
        } else {
            return failWith(kBadArguments, "feed takes one folder");
        }
    }
    if (!folder)
        return failWith(kBadArguments, "feed needs a folder");
    const fs::path dir = pathOf(*folder);
    std::string error;
    std::optional<cardsim::Card> card = cardsim::Card::open(dir, &error);
    if (!card)
        return failWith(kRefused, error);

    // Without --accept the card's feed.conf is read when it is there; an accept file named on the
    // command line must be there.
    feed::AcceptList accept;
    const fs::path acceptPath = acceptFile ? pathOf(*acceptFile) : acceptFileOf(dir);
    std::error_code ec;
    if (acceptFile || fs::exists(acceptPath, ec)) {
        const QString acceptName = acceptFile ? *acceptFile : QDir(*folder).filePath(QStringLiteral("feed.conf"));
        const DataFileRead read = readDataFile(acceptName, kMaxAcceptFile, regularfile::Links::Follow);
        if (!read.ok())
            return failWith(kRefused, displayOf(unreadableText(acceptName, read.outcome, kMaxAcceptFile)) +
                                          ": cannot read the accept file");
        const QByteArray& bytes = read.bytes;
        QString why;
        std::optional<feed::AcceptList> parsed = feed::AcceptList::parse(
            QString::fromUtf8(bytes), &why);
        if (!parsed)
            return failWith(kRefused, acceptPath.string() + ": " + why.toStdString());
        accept = std::move(*parsed);
    }

    const auto note = [](const QString& text) {
        const QByteArray bytes = "vorlix-card feed: " + text.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    };
    // The zone taken once: the feed stamps every page with the local time.
    const FixedZoneClock clock;
    feed::PagerFeed pager(*card, std::move(accept), clock, note);
    feed::FeedInput input;
    long long lineNumber = 0;
    while (const std::optional<QByteArrayView> line = input.nextLine())
        pager.takeLine(QString::fromUtf8(*line), ++lineNumber);

    const feed::PagerFeed::Counts& n = pager.counts();
    note(QStringLiteral("%1 %2 pages taken, %3 for other addresses, %4 repeats, %5 lines skipped, %6 refused")
             .arg(input.stoppedBySignal() ? QStringLiteral("stopped;") : QStringLiteral("end of input;"))
             .arg(n.paged)
             .arg(n.notListed)
             .arg(n.repeats)
             .arg(n.skipped)
             .arg(n.refused));
    return n.refused > 0 ? kRefused : 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<QString> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(QString::fromUtf8(argv[i]));
    if (args.empty())
        return failWith(kBadArguments, "no command; try vorlix-card --help");
    const QString command = args.front();
    args.erase(args.begin());
    if (command == u"--version" || command == u"-v") {
        printUtf8(QStringLiteral("vorlix-card " VORLIX_VERSION));
        return 0;
    }
    for (const CommandUsage& c : kCommandUsage)
        if (command == QLatin1StringView(c.command) && asksForHelp(args)) {
            std::fputs(c.usage, stdout);
            return 0;
        }
    if (command == u"init")
        return runInit(args);
    if (command == u"page")
        return runPage(args);
    if (command == u"demo")
        return runDemo(args);
    if (command == u"list")
        return runList(args);
    if (command == u"feed")
        return runFeed(args);
    if (command == u"help" || command == u"--help" || command == u"-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return failWith(kBadArguments, "unknown command " + displayOf(command) + "; try vorlix-card --help");
}
