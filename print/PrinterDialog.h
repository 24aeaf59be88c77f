#pragma once

class QPrinter;
class QWidget;

// The system's printer dialog: the user picks the printer (or a file) and its settings, which the
// dialog leaves in the printer object.
class PrinterDialog {
public:
    virtual ~PrinterDialog() = default;
    // True when the user confirmed the dialog; false for Cancel.
    virtual bool choose(QPrinter& printer, QWidget* parent) = 0;
};
