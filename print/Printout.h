#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// One print job on the system's printers: the printer dialog, then the lines. Its implementation
// (Qt PrintSupport and the printer plugins it brings) is in the print module, which the program
// loads at its first print (openPrintout()), so a program that prints nothing does not load it.
class Printout {
public:
    virtual ~Printout() = default;

    // The printer dialog; true when the user confirmed it, false for Cancel.
    virtual bool choose(QWidget* parent) = 0;
    // The lines on the chosen printer, one printed line per line at the left margin, a new page when
    // a page is full, a line wider than the page cut at the right edge. An empty text when the job
    // went out, otherwise why it did not.
    virtual QString print(const QStringList& lines) = 0;
};

class PrinterDialog;

// The C name of the module's one export: Printout* vorlixCreatePrintout(PrinterDialog* dialog), which
// shows `dialog`, or the system's printer dialog when it is null.
inline constexpr const char* kCreatePrintout = "vorlixCreatePrintout";
