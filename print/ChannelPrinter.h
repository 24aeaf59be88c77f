#pragma once

class BusyIndicator;
class Channels;
class PrinterDialog;
class Prompts;
class QString;
class QWidget;

// Prints the messages of the current channel as a plain list (File > ﾒｯｾｰｼﾞ印刷).
class ChannelPrinter final {
public:
    // Without a dialog of its own the system's printer dialog is shown.
    ChannelPrinter(const Channels& channels, PrinterDialog* dialog, Prompts& prompts, BusyIndicator* busy,
                   QWidget* dialogParent);

    // The printer dialog, then the channel's lines on the chosen printer, one printed line per text
    // line at the left margin, a new page when a page is full, a line wider than the page cut at the
    // right edge. Cancel prints nothing. A job that cannot start or finish, or a program without its
    // print module, is reported in a message box ("印刷できませんでした" and the reason) and nothing
    // more happens.
    void PrintChannel();

private:
    void reportFailure(const QString& reason);

    const Channels& channels_;
    PrinterDialog* dialog_;
    Prompts& prompts_;
    BusyIndicator* busy_;
    QWidget* dialogParent_;
};
