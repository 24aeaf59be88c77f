/*
 * Prints channels through ChannelPrinter into a PDF file and reads that file back with pdftotext,
 * so the checks see what stands on the paper. PrintRig joins a simulated card, the channels read
 * from it, a printer dialog that answers by itself and a busy indicator; the dialog and the
 * indicator write into one log, which shows their order. pdfPages gives the text line by line, and
 * words gives positions where spacing matters. The card has to be settled before a job, as
 * PrintRig::print does, or the channel may not be loaded yet. Two tests leave this path: one meets
 * the system's own dialog, one prints from the menu of the main window.
 */
#include "MainWindowRig.h"
#include "QtPrinting.h"
#include "SimCardRig.h"
#include "channels/BusyIndicator.h"
#include "channels/Channels.h"
#include "channels/MessageList.h"
#include "print/ChannelPrinter.h"
#include "print/PrinterDialog.h"
#include "print/QtPrintout.h"
#include "print/SystemPrinterDialog.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The printer dialog answered for the test: OK prints to a PDF file, Cancel prints nothing.
struct PdfDialog final : PrinterDialog {
    QString path;
    bool ok = true;
    QPageSize::PageSizeId pageSize = QPageSize::A4;
    // May stay null, as in the menu test; choose() then records nothing.
    std::vector<QString>* log = nullptr;
    // The printer is set up before the answer is given, on Cancel too. A missing file after Cancel
    // therefore shows that the caller heeded the result, not that the printer lacked a target.
    bool choose(QPrinter& printer, QWidget*) override {
        if (log)
            log->push_back(QStringLiteral("dialog"));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(pageSize));
        // A margin set in points can be compared directly with the positions pdftotext reports,
        // which are points as well.
        printer.setPageMargins(QMarginsF(kMargin, kMargin, kMargin, kMargin), QPageLayout::Point);
        return ok;
    }
    static constexpr double kMargin = 50; // points
};

struct LoggingBusy final : BusyIndicator {
    // Not owned: the list has to outlive this object, and unlike the dialog's log it must not be
    // null.
    std::vector<QString>* log;
    explicit LoggingBusy(std::vector<QString>* l) : log(l) {}
    void begin() override { log->push_back(QStringLiteral("busy")); }
    void end() override { log->push_back(QStringLiteral("idle")); }
};

// The text of a PDF as `pdftotext -layout` reads it back, one entry per page, each a list of lines
// without the blanks at their ends.
std::vector<QStringList> pdfPages(const QString& path) {
    // The ASSERT macros return without a value, so a function with a result can use just the
    // EXPECT ones. A missing tool is recorded as a failure and the code runs on to an empty
    // result.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    EXPECT_FALSE(tool.isEmpty()) << "pdftotext (poppler-utils) is needed";
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                   QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<QStringList> pages;
    // pdftotext ends each page with a form feed, so two pages split into three parts, the last of
    // them empty. One such part is dropped; an empty page before it would still count as a page.
    QStringList pageTexts = text.split(u'\f');
    if (!pageTexts.isEmpty() && pageTexts.last().trimmed().isEmpty())
        pageTexts.removeLast();
    for (const QString& page : pageTexts) {
        QStringList lines;
        for (QString line : page.split(u'\n')) {
            while (line.endsWith(u' '))
                line.chop(1);
            lines << line;
        }
        // Empty lines are dropped at the foot of a page but kept above and between the text,
        // because the title test looks for the empty line below the title.
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        pages.push_back(lines);
    }
    return pages;
}

// The words of the first page, top to bottom: their text and their box in points, as
// `pdftotext -bbox` reads them.
struct Word {
    QString text;
    double left, top, right;
};
// Captures 1 to 3 are the left, top and right edges and capture 4 is the text, which is why the
// fields are filled in the order 4, 1, 2, 3.
std::vector<Word> words(const QString& path) {
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
            {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
             QStringLiteral("1"), path, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(QString::fromLatin1(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)"[^>]*>([^<]*)</word>)re"));
    std::vector<Word> found;
    for (const QRegularExpressionMatch& m : word.globalMatch(html))
        found.push_back(
            {m.captured(4), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble()});
    // Words with the same top compare as equal, and the stable sort leaves them in the order
    // pdftotext gave them. A plain sort could shuffle the words of one line.
    std::stable_sort(found.begin(), found.end(), [](const Word& a, const Word& b) { return a.top < b.top; });
    return found;
}

// The lines that carry text, with every run of blanks made one blank.
QStringList printedLines(const std::vector<QStringList>& pages) {
    QStringList out;
    for (const QStringList& page : pages)
        for (const QString& line : page)
            if (!line.trimmed().isEmpty())
                out << line.simplified();
    return out;
}

// The order of the members matters: channels takes the card's store and clock, busy points to log,
// and printer is built from channels, dialog and busy. Each is declared after what it needs, and
// so is destroyed before it.
struct PrintRig {
    SimCardRig card;
    Channels channels{card.store, card.clock};
    QTemporaryDir out;
    PdfDialog dialog;
    std::vector<QString> log;
    LoggingBusy busy{&log};
    ChannelPrinter printer{channels, &dialog, card.prompts, &busy, nullptr};

    // The pages go onto the card before the channel is refreshed, and the card is settled
    // afterwards so that a test starts with the list loaded.
    explicit PrintRig(const std::vector<SimCardRig::Page>& pages) {
        card.receive(pages);
        dialog.path = out.filePath(QStringLiteral("channel.pdf"));
        dialog.log = &log;
        EXPECT_TRUE(channels.RefreshChannel());
        EXPECT_TRUE(card.settle());
    }
    // Settling first lets a channel selected just before the call finish loading. Jobs of one rig
    // share dialog.path, so the pages returned are those found there after the latest job.
    std::vector<QStringList> print() {
        EXPECT_TRUE(card.settle());
        printer.PrintChannel();
        return pdfPages(dialog.path);
    }
};

// The state decides the printed marker: 0x80 gives none, 0x00 gives ♪ and 0x40 gives 〆, as the
// first test shows. Pages share one time, so their order on paper cannot come from the date, and
// 9:05 shows that the hour is printed without a leading zero.
SimCardRig::Page page(const QString& text, quint8 state = 0x80, char call = 'A') {
    return {text, state, call, QDateTime(QDate(2026, 12, 20), QTime(9, 5))};
}

TEST(PrintChannel, BeforeAnyChannelIsClickedPrintsTheTitleOfAllMessagesAndTheListOldestFirst) {
    PrintRig r({page(QStringLiteral("一番目")), page(QStringLiteral("二番目"), 0x00),
                page(QStringLiteral("三番目"), 0x40)});
    const std::vector<QStringList> pages = r.print();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(printedLines(pages), (QStringList{
                                       QStringLiteral("【全てのメッセージ】"),
                                       QStringLiteral("1 26/12/20 9:05 一番目"),
                                       QStringLiteral("♪ 2 26/12/20 9:05 二番目"),
                                       QStringLiteral("〆 3 26/12/20 9:05 三番目"),
                                   }));
    // The title has an empty line below it and one above it, at the top margin.
    const QStringList& lines = pages[0];
    const qsizetype title = lines.indexOf(QStringLiteral("【全てのメッセージ】"));
    ASSERT_GE(title, 0);
    EXPECT_TRUE(lines[title + 1].isEmpty());
    EXPECT_FALSE(lines[title + 2].trimmed().isEmpty());
    const std::vector<Word> printed = words(r.dialog.path);
    // Five words are the title and the four parts of the first list line: number, date, time and
    // text. With fewer, the positions taken below would not belong to two list lines.
    ASSERT_GE(printed.size(), 5u);
    ASSERT_EQ(printed[0].text, QStringLiteral("【全てのメッセージ】"));
    const double titleTop = printed[0].top;
    const double firstLine = printed[1].top;
    // The first word more than a point below the first list line belongs to the second one; the
    // allowance keeps small differences within a line from counting as a new line. With a step of
    // 15 points, the title must stand 30 points above the first list line, and between 7.5 and
    // 22.5 points below the margin, which is one empty line and neither none nor two.
    const auto second =
        std::find_if(printed.begin(), printed.end(), [&](const Word& w) { return w.top > firstLine + 1; });
    ASSERT_NE(second, printed.end());
    const double lineStep = second->top - firstLine;
    EXPECT_NEAR(firstLine - titleTop, 2 * lineStep, 1.0);
    EXPECT_NEAR(titleTop - PdfDialog::kMargin, lineStep, lineStep / 2);
    // The list lines stand three blanks further in than the title: the unread line's marker, its
    // first character, begins three half-width cells (measured on its 8-cell date) right of the
    // title's first character. The read line's marker is blank, so only a position shows this.
    const auto marker =
        std::find_if(printed.begin(), printed.end(), [](const Word& w) { return w.text == u"♪"; });
    ASSERT_NE(marker, printed.end());
    const auto date =
        std::find_if(marker, printed.end(), [](const Word& w) { return w.text == u"26/12/20"; });
    ASSERT_NE(date, printed.end());
    // The date 26/12/20 has eight half-width characters. If it were 44 points wide, a cell would
    // be 5.5 and the marker would have to start 16.5 points right of the title, give or take 2.75,
    // so an indent of two or four cells fails.
    const double cell = (date->right - date->left) / 8;
    EXPECT_NEAR(marker->left - printed[0].left, 3 * cell, cell / 2) << "a half-width cell is " << cell;
    // The dialog first, then the busy cursor for the building of the job, and back.
    EXPECT_EQ(r.log, (std::vector<QString>{QStringLiteral("dialog"), QStringLiteral("busy"),
                                           QStringLiteral("idle")}));
    EXPECT_TRUE(r.card.prompts.shown.empty());
}

TEST(PrintChannel, AClickedChannelPrintsItsCaptionAnEmptyOneOnlyTheTitle) {
    PrintRig r({page(QStringLiteral("既読"), 0x80), page(QStringLiteral("未読です"), 0x00)});
    // The unread message is the second on the card but prints as number 1: numbers count within
    // the channel shown, not on the card.
    ASSERT_EQ(r.channels.SelectChannel(QStringLiteral("UNREAD"), QStringLiteral("未読ﾒｯｾｰｼﾞ")),
              Channels::Outcome::Listed);
    EXPECT_EQ(printedLines(r.print()),
              (QStringList{QStringLiteral("【未読ﾒｯｾｰｼﾞ】"), QStringLiteral("♪ 1 26/12/20 9:05 未読です")}));

    ASSERT_EQ(r.channels.SelectChannel(QStringLiteral("PRESERVE"), QStringLiteral("保護ﾒｯｾｰｼﾞ")),
              Channels::Outcome::Listed);
    ASSERT_TRUE(r.card.settle());
    // Makes sure the channel really is empty, so the title standing alone below is the print of an
    // empty channel and not of one still loading.
    ASSERT_EQ(r.channels.ChannelViewCount, 0);
    EXPECT_EQ(printedLines(r.print()), QStringList{QStringLiteral("【保護ﾒｯｾｰｼﾞ】")});
}

TEST(PrintChannel, CardCharactersPrintAsThemselves) {
    // Circled digits, half-width katakana and the kanji 髙 and 﨑 lie outside the basic JIS X 0208
    // set, so a conversion through a narrower character set would lose them. The blanks in the
    // text are single because printedLines shortens longer runs.
    PrintRig r({page(QStringLiteral("①髙ｱｲｳｴｵ 﨑 漢字かなカナ"))});
    const QStringList lines = printedLines(r.print());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], QStringLiteral("1 26/12/20 9:05 ①髙ｱｲｳｴｵ 﨑 漢字かなカナ"));
}

// The page break is checked without fixing how many lines a page holds. If the first page had 60
// lines, they would be the title and messages 1 to 59, so the second must open with msg60; the
// letter g in the comparison keeps 160 from passing for 60.
TEST(PrintChannel, AFullPageGoesOnOnANewPageAndNumbersRunOn) {
    std::vector<SimCardRig::Page> pages;
    for (int i = 1; i <= 150; ++i)
        pages.push_back(page(QStringLiteral("msg%1").arg(i)));
    PrintRig r(pages);
    const std::vector<QStringList> printed = r.print();
    ASSERT_GE(printed.size(), 2u);
    // Each message on a line of its own, numbered as in the list, in order across the pages.
    const QStringList lines = printedLines(printed);
    ASSERT_EQ(lines.size(), 151);
    for (int i = 1; i <= 150; ++i)
        EXPECT_EQ(lines[i], QStringLiteral("%1 26/12/20 9:05 msg%1").arg(i));
    // No page heading and no page number: the second page starts with a message line.
    EXPECT_TRUE(printedLines({printed[1]})
                    .first()
                    .endsWith(u'g' + QString::number(printedLines({printed[0]}).size())));
}

TEST(PrintChannel, ALineWiderThanThePageIsCutNotWrapped) {
    // Fifty full-width characters, as many as a page holds, on a small page.
    const QString longText = QString(QStringLiteral("長")).repeated(47) + QStringLiteral("終わり");
    PrintRig r({page(longText), page(QStringLiteral("次の行"))});
    // A6 is about 298 points wide, which leaves some 198 between the margins, far too little for
    // fifty full-width characters at a readable size.
    r.dialog.pageSize = QPageSize::A6;
    const QStringList lines = printedLines(r.print());
    // The title and two messages: a wrapped line would add a fourth.
    ASSERT_EQ(lines.size(), 3) << lines.join(u'|').toStdString();
    const QString start = QStringLiteral("1 26/12/20 9:05 ");
    ASSERT_TRUE(lines[1].startsWith(start + QStringLiteral("長長長")));
    const QString printedText = lines[1].mid(start.size());
    // Fewer than 47 characters means the cut fell within the run of 長, before the differing end.
    // The next check then shows that nothing, such as an ellipsis, was put in place of the lost
    // text.
    EXPECT_LT(printedText.size(), 47);
    EXPECT_EQ(printedText, QString(QStringLiteral("長")).repeated(printedText.size()));
    EXPECT_EQ(lines[2], QStringLiteral("2 26/12/20 9:05 次の行"));
}

TEST(PrintChannel, CancelPrintsNothing) {
    PrintRig r({page(QStringLiteral("一"))});
    r.dialog.ok = false;
    r.printer.PrintChannel();
    EXPECT_FALSE(QFile::exists(r.dialog.path));
    EXPECT_EQ(r.log, std::vector<QString>{QStringLiteral("dialog")});
    EXPECT_TRUE(r.card.prompts.shown.empty());

    // The system's dialog, offering no page range, closed with Cancel.
    bool sawDialog = false;
    // Starts as true so that the check below fails unless the handler has really looked at the
    // dialog.
    bool pageRangeOffered = true;
    // Queued before PrintChannel is called, because the modal dialog blocks that call; the timer
    // fires inside the dialog's own event loop and closes it from there.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        sawDialog = true;
        pageRangeOffered = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
        dialog->reject();
    });
    std::vector<QString> log;
    LoggingBusy busy{&log};
    // With no dialog given, the printer falls back to the system's. It gets a log of its own,
    // which must stay empty since Cancel comes before the busy cursor.
    ChannelPrinter system(r.channels, nullptr, r.card.prompts, &busy, nullptr);
    system.PrintChannel();
    EXPECT_TRUE(sawDialog);
    EXPECT_FALSE(pageRangeOffered);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(r.card.prompts.shown.empty());
}

TEST(PrintChannel, AJobThatCannotStartIsReportedAndTheProgramGoesOn) {
    PrintRig r({page(QStringLiteral("一"))});
    // The folder is never created, so the PDF file cannot be opened and the job fails at its
    // start, after the dialog was accepted.
    r.dialog.path = r.out.filePath(QStringLiteral("missing-folder/channel.pdf"));
    r.printer.PrintChannel();
    ASSERT_EQ(r.card.prompts.shown.size(), 1u);
    EXPECT_TRUE(r.card.prompts.shown[0].text.startsWith(QStringLiteral("印刷できませんでした")));
    EXPECT_TRUE(r.card.prompts.shown[0].text.contains(QStringLiteral("missing-folder")));
    EXPECT_EQ(r.card.prompts.shown[0].caption, QStringLiteral("Vorlix"));
    EXPECT_EQ(r.log.back(), QStringLiteral("idle")); // the cursor is back before the box
    EXPECT_FALSE(QFile::exists(r.dialog.path));

    // The next job goes out as usual.
    r.dialog.path = r.out.filePath(QStringLiteral("channel.pdf"));
    // The same ChannelPrinter is used again, so this also shows that a failed job leaves nothing
    // behind that stops the next. The two lines are the title and the message.
    EXPECT_EQ(printedLines(r.print()).size(), 2);
}

TEST(PrintChannel, TheMenuEntryPrintsTheMarkersAsLastLoaded) {
    MainWindowRig m;
    m.card.receive({page(QStringLiteral("古い方"), 0x00), page(QStringLiteral("新しい方"), 0x00)});
    PdfDialog dialog;
    dialog.path = m.work.filePath(QStringLiteral("channel.pdf"));
    m.printer = &dialog;
    m.start();
    // Showing the newest message marked it read in the list; the channel view still has it unread.
    ASSERT_EQ(m.list()->count(), 2);
    // The list and the channel view have to differ here, or the printout below could not tell
    // which of them it was made from.
    ASSERT_FALSE(m.list()->item(1)->text().startsWith(u'♪'));
    ASSERT_TRUE(m.window->mnuFilePrint->isEnabled());
    m.window->mnuFilePrint->trigger();
    EXPECT_EQ(printedLines(pdfPages(dialog.path)),
              (QStringList{QStringLiteral("【全てのメッセージ】"), QStringLiteral("♪ 1 26/12/20 9:05 古い方"),
                           QStringLiteral("♪ 2 26/12/20 9:05 新しい方")}));
    EXPECT_TRUE(m.card.prompts.shown.empty());
}

TEST(PrintChannel, ThePrintFontHasJapaneseGlyphs) {
    QFont latin(QStringLiteral("DejaVu Sans"), 11);
    // DejaVu Sans has no Japanese glyphs, so another family is chosen and the size of 11 kept; a
    // font that has them, like the second one, stays. QFontInfo names the font really in use, so
    // both IPA fonts must be installed for this test.
    const QFont chosen = QtPrintout::printFont(latin);
    EXPECT_EQ(QFontInfo(chosen).family(), QStringLiteral("IPAGothic"));
    EXPECT_EQ(chosen.pointSizeF(), 11);
    const QFont japanese(QStringLiteral("IPAPGothic"), 9);
    EXPECT_EQ(QFontInfo(QtPrintout::printFont(japanese)).family(), QStringLiteral("IPAPGothic"));
}

} // namespace
