#pragma once

#include <QString>
#include <memory>

class QProcess;
struct TestTls;

// An https origin for benchmarks: the openssl tool's own server (s_server in HTTP mode) on
// 127.0.0.1, serving prepared replies from a folder, one connection after the other. It
// encrypts at several hundred MB/s, where a Qt TLS server socket manages about a tenth of
// that, so a client's TLS cost shows in the figures rather than the server's.
class TestTlsFileServer {
public:
    explicit TestTlsFileServer(QString dir);
    ~TestTlsFileServer();

    // Before start: serve `sourceFile` at "/" + `name`, with a Content-Length or chunked
    // (chunks of `chunkSize`). Returns false when the reply cannot be written.
    bool addFile(const QString& name, const QString& sourceFile, bool chunked, qint64 chunkSize = 256 * 1024);
    bool start(const TestTls& tls);
    QString url(const QString& name) const;

private:
    QString m_dir;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_process;
};
