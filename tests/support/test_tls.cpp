/*
 * Makes a throwaway self-signed certificate and key with the openssl command, loads both back from
 * the PEM files it wrote, and packs them into a server TLS configuration. trustInThisProcess then
 * makes that same certificate an accepted authority for the process's default configuration.
 */
#include "support/test_tls.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>

std::optional<TestTls> TestTls::make(const QString& dir) {
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                   "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                   "-keyout", dir + "/tls-key.pem", "-out", dir + "/tls-cert.pem"});
    // A timeout after 30 seconds, a failed start or a nonzero exit all give nullopt.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        return std::nullopt;
    }
    QFile certFile(dir + "/tls-cert.pem");
    QFile keyFile(dir + "/tls-key.pem");
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    TestTls tls;
    tls.certificatePath = certFile.fileName();
    tls.keyPath = keyFile.fileName();
    tls.certificate = QSslCertificate(&certFile, QSsl::Pem);
    const QSslKey key(&keyFile, QSsl::Ec, QSsl::Pem);
    // Unreadable or malformed PEM leaves a null certificate or key rather than failing, so both
    // are checked here.
    if (tls.certificate.isNull() || key.isNull()) {
        return std::nullopt;
    }
    tls.server = QSslConfiguration::defaultConfiguration();
    tls.server.setLocalCertificate(tls.certificate);
    tls.server.setPrivateKey(key);
    return tls;
}

void TestTls::trustInThisProcess() const {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Only the default configuration changes, so clients take it up only when they read the
    // default after this call.
    configuration.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(configuration);
}
