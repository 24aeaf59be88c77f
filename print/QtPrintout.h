#pragma once

#include "print/Printout.h"

#include <QFont>
#include <QPrinter>
#include <memory>

class PrinterDialog;
class QFontMetricsF;

// A print job on Qt's printer: the print module's implementation of Printout.
class QtPrintout final : public Printout {
public:
    // Without a dialog of its own the system's printer dialog is shown.
    explicit QtPrintout(PrinterDialog* dialog);
    ~QtPrintout() override;

    bool choose(QWidget* parent) override;
    QString print(const QStringList& lines) override;

    // The font the lines are printed in: the printer's default font when its family has Japanese
    // glyphs, otherwise the IPA gothic (or the other free Japanese fonts), in the default's size, so
    // that every character of a card prints.
    static QFont printFont(const QFont& printerDefault);

    // The longest start of the line that fits in `width` device units with the font metrics given.
    static QString fittingPart(const QString& line, double width, const QFontMetricsF& metrics);

private:
    QPrinter printer_{QPrinter::HighResolution};
    std::unique_ptr<PrinterDialog> systemDialog_;
    PrinterDialog& dialog_;
};
