/*
 * Runs the openssl program in a temporary folder to make a CA, then a key and a signed certificate
 * for each host name asked for. The files in that folder are the only record of what has been
 * issued, and they go when the folder does. The CA comes first, as each signing reads ca.pem and
 * ca.key.
 */
#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>

using namespace Qt::StringLiterals;

namespace {

bool openssl(const QStringList& args, const QString& dir) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(u"openssl"_s, args);
    // A program that cannot be started also ends up here as false, as does one that runs over 60
    // s.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

TestCertificates& TestCertificates::shared() {
    static TestCertificates certificates;
    return certificates;
}

TestCertificates::TestCertificates() {
    ok_ = openssl({u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s,
                   u"-nodes"_s, u"-keyout"_s, u"ca.key"_s, u"-out"_s, u"ca.pem"_s, u"-days"_s, u"2"_s, u"-subj"_s,
                   u"/CN=Vorlix Test CA"_s, u"-addext"_s, u"basicConstraints=critical,CA:TRUE"_s, u"-addext"_s,
                   u"keyUsage=critical,keyCertSign"_s},
                  dir_.path());
    if (!ok_)
        return;
    // The default is process-wide and is copied into sockets when they are made, so shared() must
    // be called before the connections that rely on this CA.
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificates(QSslCertificate::fromPath(caFile()));
    QSslConfiguration::setDefaultConfiguration(conf);
}

QString TestCertificates::caFile() const {
    return dir_.filePath(u"ca.pem"_s);
}

bool TestCertificates::issue(const QString& name) {
    QFile ext(dir_.filePath(name + u".ext"_s));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    // Host name checks go by the subjectAltName, so the name is put there as well as in the CN.
    ext.write("subjectAltName=DNS:" + name.toLatin1() + "\n");
    ext.close();
    return openssl({u"req"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s,
                    u"-keyout"_s, name + u".key"_s, u"-out"_s, name + u".csr"_s, u"-subj"_s, u"/CN="_s + name},
                   dir_.path()) &&
           openssl({u"x509"_s, u"-req"_s, u"-in"_s, name + u".csr"_s, u"-CA"_s, u"ca.pem"_s, u"-CAkey"_s, u"ca.key"_s,
                    u"-CAcreateserial"_s, u"-out"_s, name + u".pem"_s, u"-days"_s, u"2"_s, u"-extfile"_s,
                    name + u".ext"_s},
                   dir_.path());
}

QString TestCertificates::certFile(const QString& name) {
    const QString path = dir_.filePath(name + u".pem"_s);
    // The .pem is the last file issue() makes, so its presence means the key is there too.
    if (!QFile::exists(path) && !issue(name))
        return {};
    return path;
}

QString TestCertificates::keyFile(const QString& name) {
    // Called for its effect: it makes the key together with the certificate.
    certFile(name);
    return dir_.filePath(name + u".key"_s);
}
