#pragma once

#include <QFunctionPointer>
#include <QString>

// The program's modules: shared libraries holding parts that pull in large libraries (Qt Network,
// Qt PrintSupport, the keyring) and that a start-up does not need, loaded at their first use.
//
// The function `symbol` of module `name`, which is loaded at the first call: from the program's own
// folder (a build, Windows), then from the program's library folder (an installed program), then by
// its name. Nothing when the module or the function cannot be found; the feature then reports that
// it is missing and the rest of the program goes on. A module once loaded stays to the program's end,
// and a function once found is not looked for again.
QFunctionPointer resolveModuleFunction(const QString& name, const char* symbol);
