/*
 * Writes complete HTTP replies as files into a folder and serves them over https by running
 * openssl s_server in HTTP mode with that folder as its working directory, so the path after "/"
 * names a file there. Call addFile before start. start picks a free loopback port, launches the
 * tool and waits until it accepts connections. The destructor kills the process.
 */
#include "support/test_tls_file_server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "support/test_tls.h"

TestTlsFileServer::TestTlsFileServer(QString dir) : m_dir(std::move(dir)) {
    QDir().mkpath(m_dir);
}

TestTlsFileServer::~TestTlsFileServer() {
    if (m_process) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool TestTlsFileServer::addFile(const QString& name, const QString& sourceFile, bool chunked,
                                qint64 chunkSize) {
    QFile source(sourceFile);
    QFile reply(QDir(m_dir).filePath(name));
    // Creates any subfolders that a name such as "a/b.bin" needs.
    QDir().mkpath(QFileInfo(reply.fileName()).absolutePath());
    if (!source.open(QIODevice::ReadOnly) || !reply.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    // The server sends the file as it is: status line and fields included.
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    head += chunked ? QByteArray("Transfer-Encoding: chunked\r\n")
                    : "Content-Length: " + QByteArray::number(source.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    bool ok = reply.write(head) == head.size();
    while (ok && !source.atEnd()) {
        // Without chunking the file is copied in 4 MiB blocks. With chunking each block becomes
        // one chunk, and the last chunk may be shorter.
        const QByteArray block = source.read(chunked ? chunkSize : 4 * 1024 * 1024);
        if (chunked) {
            // Chunk sizes are hexadecimal: a full 262144-byte block is announced as "40000\r\n".
            ok = reply.write(QByteArray::number(block.size(), 16) + "\r\n") > 0;
        }
        ok = ok && reply.write(block) == block.size();
        if (chunked) {
            ok = ok && reply.write("\r\n") == 2;
        }
    }
    if (chunked) {
        // The zero-size chunk and the empty trailer end a chunked body.
        ok = ok && reply.write("0\r\n\r\n") == 5;
    }
    return ok;
}

bool TestTlsFileServer::start(const TestTls& tls) {
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            return false;
        }
        // The probe only finds a free port. It closes at the end of this block so that the tool
        // can bind that port.
        m_port = probe.serverPort();
    }
    m_process = std::make_unique<QProcess>();
    m_process->setWorkingDirectory(m_dir);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->start(QStringLiteral("openssl"),
                     {"s_server", "-accept", QStringLiteral("127.0.0.1:%1").arg(m_port), "-cert",
                      tls.certificatePath, "-key", tls.keyPath, "-HTTP", "-quiet"});
    if (!m_process->waitForStarted(10000)) {
        return false;
    }
    // At most 100 tries, each waiting up to 100 ms for a connection and then pausing 50 ms. Each
    // probe connection is dropped at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (socket.waitForConnected(100)) {
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

QString TestTlsFileServer::url(const QString& name) const {
    return QStringLiteral("https://127.0.0.1:%1/%2").arg(m_port).arg(name);
}
