/*
 * Looks up the module's exported function by name, calls it, and gives the caller ownership of the
 * job it returns.
 */
#include "print/PrintModule.h"

#include "platform/ProgramModule.h"

std::unique_ptr<Printout> openPrintout(PrinterDialog* dialog) {
    using Create = Printout* (*)(PrinterDialog*);
    if (auto create =
            reinterpret_cast<Create>(resolveModuleFunction(QStringLiteral("vorlix-print"), kCreatePrintout)))
        return std::unique_ptr<Printout>(create(dialog));
    return nullptr;
}
