#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <optional>

// A self-signed certificate for 127.0.0.1, made with the openssl tool when a test or a
// benchmark starts, for TestHttpServer's https.
struct TestTls {
    // nullopt when openssl is missing or fails.
    static std::optional<TestTls> make(const QString& dir);

    QSslConfiguration server;  // certificate and key, for TestHttpServer::setTlsConfiguration
    QSslCertificate certificate;
    QString certificatePath;  // PEM, e.g. for curl --cacert
    QString keyPath;          // PEM

    // Adds the certificate to this process's trusted authorities (the default TLS
    // configuration), as a real server's would be: clients still verify it in full.
    void trustInThisProcess() const;
};
