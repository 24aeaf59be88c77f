#include "mail/MailSocketModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#ifndef VORLIX_MODULE_DIR
#define VORLIX_MODULE_DIR "lib/vorlix"
#endif

std::unique_ptr<MailSocket> openMailSocket() {
    using Create = MailSocket* (*)();
    const QString name = QStringLiteral("vorlix-mailsocket");
    const QString programFolder = QCoreApplication::applicationDirPath();
    // Loading a module already loaded only counts it once more; it stays loaded to the program's end.
    for (const QString& file :
         {QDir(programFolder).filePath(name),
          QDir(programFolder).filePath(u"../" + QLatin1StringView(VORLIX_MODULE_DIR) + u'/' + name), name}) {
        QLibrary module(file);
        if (!module.load())
            continue;
        if (auto create = reinterpret_cast<Create>(module.resolve(kCreateMailSocket)))
            return std::unique_ptr<MailSocket>(create());
    }
    return nullptr;
}
