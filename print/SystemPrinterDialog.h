#pragma once

#include "print/PrinterDialog.h"

// Qt's printer dialog, offering the installed printers (on Linux those of CUPS) and printing to a
// PDF file. It offers no page range: the whole channel is always printed.
class SystemPrinterDialog final : public PrinterDialog {
public:
    bool choose(QPrinter& printer, QWidget* parent) override;
};
