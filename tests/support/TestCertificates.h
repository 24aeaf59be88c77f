#pragma once

#include <QString>
#include <QTemporaryDir>

// A CA of the test's own (made with openssl), with certificates it signs for host names, and the
// process told to trust it: Qt's default TLS configuration takes its certificate.
class TestCertificates final {
public:
    // The one set of the test program, made at the first call; ok() false when openssl failed.
    static TestCertificates& shared();

    bool ok() const { return ok_; }
    QString caFile() const;
    // A certificate and key for `name`, made at the first call.
    QString certFile(const QString& name);
    QString keyFile(const QString& name);

private:
    TestCertificates();
    bool issue(const QString& name);

    QTemporaryDir dir_;
    bool ok_ = false;
};
