#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <memory>

class BusyIndicator;
class Channels;
class PrinterDialog;
class Prompts;
class QFontMetricsF;
class QPrinter;
class QWidget;

// Prints the messages of the current channel as a plain list (File > ﾒｯｾｰｼﾞ印刷).
class ChannelPrinter final {
public:
    // Without a dialog of its own the system's printer dialog is shown.
    ChannelPrinter(const Channels& channels, PrinterDialog* dialog, Prompts& prompts, BusyIndicator* busy,
                   QWidget* dialogParent);
    ~ChannelPrinter();

    // The printer dialog, then the channel's lines on the chosen printer, one printed line per text
    // line at the left margin, a new page when a page is full, a line wider than the page cut at the
    // right edge. Cancel prints nothing. A job that cannot start or finish is reported in a message
    // box ("印刷できませんでした" and the reason) and nothing more happens.
    void PrintChannel();

    // The font the lines are printed in: the printer's default font when its family has Japanese
    // glyphs, otherwise the IPA gothic (or the other free Japanese fonts), in the default's size, so
    // that every character of a card prints.
    static QFont printFont(const QFont& printerDefault);

    // The longest start of the line that fits in `width` device units with the font metrics given.
    static QString fittingPart(const QString& line, double width, const QFontMetricsF& metrics);

private:
    // Prints the lines; an empty text when the job went out, otherwise why it did not.
    QString printLines(QPrinter& printer, const QStringList& lines);
    void reportFailure(const QString& reason);

    const Channels& channels_;
    std::unique_ptr<PrinterDialog> systemDialog_;
    PrinterDialog& dialog_;
    Prompts& prompts_;
    BusyIndicator* busy_;
    QWidget* dialogParent_;
};
