#include "print/ChannelPrinter.h"

#include "platform/Prompts.h"
#include "print/ChannelPrintLines.h"
#include "print/PrinterDialog.h"
#include "print/SystemPrinterDialog.h"
#include "store/BusyIndicator.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

ChannelPrinter::ChannelPrinter(const Channels& channels, PrinterDialog* dialog, Prompts& prompts,
                               BusyIndicator* busy, QWidget* dialogParent)
    : channels_(channels), systemDialog_(dialog ? nullptr : std::make_unique<SystemPrinterDialog>()),
      dialog_(dialog ? *dialog : *systemDialog_), prompts_(prompts), busy_(busy),
      dialogParent_(dialogParent) {
}

ChannelPrinter::~ChannelPrinter() = default;

QFont ChannelPrinter::printFont(const QFont& printerDefault) {
    QFont font = printerDefault;
    const QString family = QFontInfo(printerDefault).family();
    if (!QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese)) {
        // The fixed-pitch gothic keeps the list's columns; the others stand in where it is missing.
        font.setFamilies({QStringLiteral("IPAGothic"), QStringLiteral("IPAexGothic"),
                          QStringLiteral("MS Gothic"), QStringLiteral("Noto Sans Mono CJK JP"),
                          QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL Gothic"),
                          QStringLiteral("IPAPGothic")});
    }
    if (font.pointSizeF() <= 0)
        font.setPointSizeF(10);
    // Without kerning a line is as wide as the sum of its characters, which is how it is cut.
    font.setKerning(false);
    return font;
}

QString ChannelPrinter::fittingPart(const QString& line, double width, const QFontMetricsF& metrics) {
    double used = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        used += metrics.horizontalAdvance(line[i]);
        if (used > width)
            return line.left(i);
    }
    return line;
}

void ChannelPrinter::PrintChannel() {
    QPrinter printer(QPrinter::HighResolution);
    // 1. The printer dialog, without page range or page numbers. Cancel ends the command here.
    if (!dialog_.choose(printer, dialogParent_))
        return;
    QString failure;
    {
        // 2. The busy cursor while the job is built; 3.-5. the lines, then the end of the document.
        BusyScope busy(busy_);
        failure = printLines(printer, channelprint::PrintedLines(channels_));
    } // 6. The cursor as it was.
    if (!failure.isEmpty())
        reportFailure(failure);
}

QString ChannelPrinter::printLines(QPrinter& printer, const QStringList& lines) {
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

void ChannelPrinter::reportFailure(const QString& reason) {
    prompts_.show(QStringLiteral("印刷できませんでした。\n") + reason, QStringLiteral("Vorlix"),
                  Prompts::Icon::Exclamation, Prompts::Buttons::Ok);
}
