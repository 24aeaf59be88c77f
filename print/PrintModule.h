#pragma once

#include "print/Printout.h"

#include <memory>

class PrinterDialog;

// A new print job from the print module, which is loaded at the first call (see ProgramModule.h),
// showing `dialog`, or the system's printer dialog when it is null. Nothing when the module cannot
// be loaded.
std::unique_ptr<Printout> openPrintout(PrinterDialog* dialog);
