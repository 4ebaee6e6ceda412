#include "platform/core/single_instance.h"

#include <QCoroLocalSocket>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include "platform/logging/logger.h"
#include "platform/paths/app_paths.h"

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate\n");
const QByteArray kDone = QByteArrayLiteral("ok\n");
}  // namespace

SingleInstance::SingleInstance(QString key, QObject* parent) : QObject(parent) {
    if (key.isEmpty()) {
        key = AppPaths::databaseDir();
    }
    // One name per home; short enough for a socket path.
    const QByteArray digest =
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    m_base = AppPaths::temporaryDir() + QStringLiteral("/instance-") + QString::fromLatin1(digest);
}

SingleInstance::~SingleInstance() {
    if (m_server) {
        m_server->close();
    }
}

bool SingleInstance::tryBecomePrimary() {
    if (m_server) {
        return true;
    }
    auto lock = std::make_unique<QLockFile>(lockPath());
    // Stale only when its process is gone (the lock file names it).
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        return false;
    }
    m_lock = std::move(lock);
    // The lock is ours, so a socket file left there belongs to a process that died.
    QLocalServer::removeServer(serverName());
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(serverName())) {
        Logger::error(QStringLiteral("⚠️ [App] Single instance socket not listening: ") +
                      server->errorString());
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    m_server = server;
    return true;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                return;
            }
            if (socket->readLine() == kActivate) {
                socket->write(kDone);
                socket->flush();
                Q_EMIT activationRequested();
            }
            socket->disconnectFromServer();
        });
    }
}

QCoro::Task<bool> SingleInstance::activatePrimary(std::chrono::milliseconds timeout) {
    QLocalSocket socket;
    auto coro = qCoro(socket);
    const bool connected = co_await coro.connectToServer(serverName(), QIODevice::ReadWrite, timeout);
    if (!connected) {
        co_return false;
    }
    socket.write(kActivate);
    bool answered = false;
    while (socket.state() == QLocalSocket::ConnectedState && !socket.canReadLine()) {
        if (!co_await coro.waitForReadyRead(timeout)) {
            break;
        }
    }
    if (socket.canReadLine()) {
        answered = socket.readLine() == kDone;
    }
    co_return answered;
}
