#include "platform/ProgramModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLibrary>

#include <mutex>

#ifndef VORLIX_MODULE_DIR
#define VORLIX_MODULE_DIR "lib/vorlix"
#endif

namespace {

QFunctionPointer searchModuleFunction(const QString& name, const char* symbol) {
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

} // namespace

QFunctionPointer resolveModuleFunction(const QString& name, const char* symbol) {
    // A function once found is kept: the search through the module's places (a load of each file
    // tried) is not made again at every mail, webhook or printout. One not found is looked for again
    // at the next call. Called from the window thread and from the threads that load modules early;
    // the search runs outside the lock, so the window thread does not wait for another module's load
    // (two searches at once for the same function find the same one).
    static std::mutex mutex;
    static QHash<QString, QFunctionPointer> found;
    const QString key = name + u'\n' + QLatin1StringView(symbol);
    {
        const std::lock_guard lock(mutex);
        if (QFunctionPointer function = found.value(key))
            return function;
    }
    QFunctionPointer function = searchModuleFunction(name, symbol);
    if (function) {
        const std::lock_guard lock(mutex);
        found.insert(key, function);
    }
    return function;
}
