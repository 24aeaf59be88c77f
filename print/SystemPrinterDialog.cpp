/*
 * Shows Qt's print dialog and waits for the answer; the settings go into the caller's printer, and
 * the result is true only when the user accepts.
 */
#include "print/SystemPrinterDialog.h"

#include <QPrintDialog>
#include <QPrinter>

bool SystemPrinterDialog::choose(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    return dialog.exec() == QDialog::Accepted;
}
