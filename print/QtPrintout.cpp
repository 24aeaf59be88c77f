/*
 * Prints a list of text lines on a QPrinter set up through a dialog. print() opens a painter,
 * takes its font from printFont(), cuts each line to the page width with fittingPart() and starts
 * a new page when the height runs out. choose() and print() work on the same printer_, so what is
 * chosen in the dialog holds for the print that follows. Failures come back as a message in
 * Japanese, success as an empty string.
 */
#include "print/QtPrintout.h"

#include "print/PrinterDialog.h"
#include "print/SystemPrinterDialog.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>

// A dialog passed in is only referred to and must outlive this object. systemDialog_ is declared
// before dialog_, so it exists when the reference is bound to it.
QtPrintout::QtPrintout(PrinterDialog* dialog)
    : systemDialog_(dialog ? nullptr : std::make_unique<SystemPrinterDialog>()),
      dialog_(dialog ? *dialog : *systemDialog_) {
}

QtPrintout::~QtPrintout() = default;

bool QtPrintout::choose(QWidget* parent) {
    return dialog_.choose(printer_, parent);
}

QFont QtPrintout::printFont(const QFont& printerDefault) {
    QFont font = printerDefault;
    const QString family = QFontInfo(printerDefault).family();
    if (!QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese)) {
        // The fixed-pitch gothic keeps the list's columns; the others stand in where it is missing.
        font.setFamilies({QStringLiteral("IPAGothic"), QStringLiteral("IPAexGothic"),
                          QStringLiteral("MS Gothic"), QStringLiteral("Noto Sans Mono CJK JP"),
                          QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL Gothic"),
                          QStringLiteral("IPAPGothic")});
    }
    // A font sized in pixels reports a point size of -1 and gets 10 points here.
    if (font.pointSizeF() <= 0)
        font.setPointSizeF(10);
    // Without kerning a line is as wide as the sum of its characters, which is how it is cut.
    font.setKerning(false);
    return font;
}

QString QtPrintout::fittingPart(const QString& line, double width, const QFontMetricsF& metrics) {
    double used = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        used += metrics.horizontalAdvance(line[i]);
        // With characters 10 wide and a width of 35, the fourth makes 40, so the first three are
        // returned.
        if (used > width)
            return line.left(i);
    }
    return line;
}

QString QtPrintout::print(const QStringList& lines) {
    QPrinter& printer = printer_;
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat || !printer.outputFileName().isEmpty();
    if (!toFile && !printer.isValid())
        return QStringLiteral("プリンタがインストールされていません。");
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (toFile)
            return QStringLiteral("ファイル「%1」に書き込めません。")
                .arg(QFileInfo(printer.outputFileName()).absoluteFilePath());
        return QStringLiteral("プリンタ「%1」が印刷を始められません。").arg(printer.printerName());
    }
    const QFont font = printFont(painter.font());
    painter.setFont(font);
    const QFontMetricsF metrics(font, &printer);
    // The painter's origin is the top-left corner of the printable area, inside the margins.
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const double lineHeight = metrics.lineSpacing();
    double y = 0;
    for (const QString& line : lines) {
        // With a height of 100 and lines of 30, the fourth would end at 120 and moves on. Testing
        // y > 0 keeps a line taller than the page from leaving an empty page before it.
        if (y > 0 && y + lineHeight > page.height()) {
            if (!printer.newPage()) {
                printer.abort();
                painter.end();
                return QStringLiteral("次のページを始められません。");
            }
            y = 0;
        }
        const QString printed = fittingPart(line, page.width(), metrics);
        if (!printed.isEmpty())
            painter.drawText(QPointF(0, y + metrics.ascent()), printed);
        y += lineHeight;
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return QStringLiteral("印刷を終えられませんでした。");
    return QString();
}

// The caller owns the returned object.
extern "C" Q_DECL_EXPORT Printout* vorlixCreatePrintout(PrinterDialog* dialog) {
    return new QtPrintout(dialog);
}
