#include "print/ChannelPrinter.h"

#include "channels/BusyIndicator.h"
#include "channels/Channels.h"
#include "platform/Logging.h"
#include "platform/Prompts.h"
#include "print/ChannelPrintLines.h"
#include "print/PrintModule.h"

ChannelPrinter::ChannelPrinter(const Channels& channels, PrinterDialog* dialog, Prompts& prompts,
                               BusyIndicator* busy, QWidget* dialogParent)
    : channels_(channels), dialog_(dialog), prompts_(prompts), busy_(busy), dialogParent_(dialogParent) {
}

void ChannelPrinter::PrintChannel() {
    // Qt's printing is loaded at the first print.
    const std::unique_ptr<Printout> job = openPrintout(dialog_);
    if (!job) {
        reportFailure(QStringLiteral("印刷の部品 (vorlix-print) が見つかりません。"));
        return;
    }
    // 1. The printer dialog, without page range or page numbers. Cancel ends the command here.
    if (!job->choose(dialogParent_))
        return;
    QString failure;
    {
        // 2. The busy cursor while the job is built; 3.-5. the lines, then the end of the document.
        BusyScope busy(busy_);
        failure = job->print(channelprint::PrintedLines(channels_));
        qCDebug(lcPrint) << "printed" << channels_.ChannelViewCount << "messages of" << channels_.CurrentChannelKey;
    } // 6. The cursor as it was.
    if (!failure.isEmpty())
        reportFailure(failure);
}

void ChannelPrinter::reportFailure(const QString& reason) {
    qCWarning(lcPrint).noquote() << QStringLiteral("the channel was not printed: ") + reason;
    prompts_.show(QStringLiteral("印刷できませんでした。\n") + reason, QStringLiteral("Vorlix"),
                  Prompts::Icon::Exclamation, Prompts::Buttons::Ok);
}
