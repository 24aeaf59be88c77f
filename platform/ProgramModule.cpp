#include "platform/ProgramModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#ifndef VORLIX_MODULE_DIR
#define VORLIX_MODULE_DIR "lib/vorlix"
#endif

QFunctionPointer resolveModuleFunction(const QString& name, const char* symbol) {
    const QString programFolder = QCoreApplication::applicationDirPath();
    // Loading a module already loaded only counts it once more; it stays loaded to the program's end.
    for (const QString& file :
         {QDir(programFolder).filePath(name),
          QDir(programFolder).filePath(u"../" + QLatin1StringView(VORLIX_MODULE_DIR) + u'/' + name), name}) {
        QLibrary module(file);
        if (!module.load())
            continue;
        if (QFunctionPointer function = module.resolve(symbol))
            return function;
    }
    return nullptr;
}
