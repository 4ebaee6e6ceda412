/*
 * Allows one primary process per data folder, using a DataFolderLock and a local socket whose name
 * is derived from the folder. For each connection the primary reads one line. An activation
 * request from its own session gets "ok" and activationRequested(), one from another session gets
 * "elsewhere", and any other line is simply disconnected. A later launch calls activatePrimary()
 * to send its session and maps the reply to a Handover. listen() does nothing until takeLock() has
 * succeeded.
 */
#include "platform/core/single_instance.h"

#include <sys/un.h>

#include <QCoroLocalSocket>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include "platform/core/app_exception.h"
#include "platform/logging/logger.h"
#include "platform/paths/app_paths.h"

namespace {
// Replies end in a newline so the client can wait for a whole line.
const QByteArray kActivate = QByteArrayLiteral("activate");
const QByteArray kDone = QByteArrayLiteral("ok\n");
const QByteArray kElsewhere = QByteArrayLiteral("elsewhere\n");

// The socket lives in the data folder itself, so every launch on that folder finds it
// whatever its runtime folder. A socket path has a small fixed limit; past it, a name under
// the cache folder derived from the data folder's path.
QString serverNameFor(const QString& folder) {
    const QString inFolder = folder + QStringLiteral("/instance.socket");
    // sun_path must also hold the terminating NUL, hence the strict comparison.
    if (QFile::encodeName(inFolder).size() < qsizetype(sizeof(sockaddr_un{}.sun_path))) {
        return inFolder;
    }
    // 16 hex digits of the SHA-1 keep the fallback name short while still differing per folder.
    const QByteArray digest =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return AppPaths::cacheDir() + QStringLiteral("/instance-") + QString::fromLatin1(digest) +
           QStringLiteral(".socket");
}

QByteArray activationLine(const QString& session) {
    // Base64 keeps any session path on a single line, e.g. "/run/user/1000" is sent as "activate
    // L3J1bi91c2VyLzEwMDA=\n".
    return kActivate + ' ' + session.toUtf8().toBase64() + '\n';
}

// The session named in a request; nullopt for a line that is no request.
std::optional<QString> requestedSession(QByteArray line) {
    line = line.trimmed();
    if (line == kActivate) {
        // A bare "activate" names the empty session, which matches a primary that has no runtime
        // folder either.
        return QString();
    }
    if (!line.startsWith(kActivate + ' ')) {
        return std::nullopt;
    }
    return QString::fromUtf8(QByteArray::fromBase64(line.mid(kActivate.size() + 1)));
}
}  // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent) {
    try {
        // If resolving the folder throws, m_lock stays null, so takeLock() and listen() do nothing
        // and lockPath() and holderPid() give empty and 0.
        m_folder = QDir::cleanPath(folder.isEmpty() ? AppPaths::databaseDir() : folder);
        m_serverName = serverNameFor(m_folder);
    } catch (const AppException& error) {
        // No folder, no lock: tryBecomePrimary() reports it.
        m_lockError = error.message();
        return;
    }
    m_lock = std::make_unique<DataFolderLock>(m_folder);
}

SingleInstance::~SingleInstance() {
    stopListening();
}

void SingleInstance::stopListening() {
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

QString SingleInstance::lockPath() const {
    return m_lock ? m_lock->filePath() : QString();
}

qint64 SingleInstance::holderPid() const {
    return m_lock ? m_lock->holderPid() : 0;
}

QString SingleInstance::currentSession() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An unset or relative XDG_RUNTIME_DIR counts as no session and gives the empty string.
    return QDir::isAbsolutePath(runtime) ? QDir::cleanPath(runtime) : QString();
}

bool SingleInstance::tryBecomePrimary() {
    if (!takeLock()) {
        return false;
    }
    listen();
    return true;
}

bool SingleInstance::takeLock() {
    if (!m_lock) {
        return false;
    }
    switch (m_lock->tryLock()) {
        case DataFolderLock::Result::heldElsewhere:
            return false;
        case DataFolderLock::Result::failed:
            // Only a real failure records lockError(); a lock held by another process leaves it
            // empty.
            m_lockError = m_lock->errorString();
            return false;
        case DataFolderLock::Result::acquired:
            break;
    }
    return true;
}

void SingleInstance::listen() {
    // Returns early when already listening or when this process does not hold the lock, so a live
    // primary's socket is never removed.
    if (m_server || !m_lock || !m_lock->isLocked()) {
        return;
    }
    m_session = currentSession();
    // The lock is ours, so a socket file left there belongs to a process that died.
    QLocalServer::removeServer(m_serverName);
    auto* server = new QLocalServer(this);
    // UserAccessOption limits connections to the current user.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_serverName)) {
        Logger::error(QStringLiteral("⚠️ [App] Single instance socket not listening: ") +
                      server->errorString());
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    m_server = server;
}

void SingleInstance::onNewConnection() {
    // Drains every pending connection, since one newConnection can stand for several.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Partial data stays buffered until a whole line has arrived.
            if (!socket->canReadLine()) {
                return;
            }
            const std::optional<QString> session = requestedSession(socket->readLine());
            if (session && *session == m_session) {
                socket->write(kDone);
                socket->flush();
                Q_EMIT activationRequested();
            } else if (session) {
                Logger::debug(QStringLiteral("⚠️ [App] A launch from another session was turned away"));
                socket->write(kElsewhere);
                socket->flush();
            }
            // Every complete line ends the conversation, whatever it said, and the socket deletes
            // itself once disconnected.
            socket->disconnectFromServer();
        });
    }
}

QCoro::Task<SingleInstance::Handover> SingleInstance::activatePrimary(std::chrono::milliseconds timeout) {
    QLocalSocket socket;
    auto coro = qCoro(socket);
    const bool connected = co_await coro.connectToServer(m_serverName, QIODevice::ReadWrite, timeout);
    if (!connected) {
        co_return Handover::noAnswer;
    }
    socket.write(activationLine(currentSession()));
    // Waits while connected and no whole line is in; each wait may use the full timeout on its
    // own.
    while (socket.state() == QLocalSocket::ConnectedState && !socket.canReadLine()) {
        if (!co_await coro.waitForReadyRead(timeout)) {
            break;
        }
    }
    if (!socket.canReadLine()) {
        co_return Handover::noAnswer;
    }
    const QByteArray answer = socket.readLine();
    if (answer == kDone) {
        co_return Handover::raised;
    }
    // Any other reply counts as no answer.
    co_return answer == kElsewhere ? Handover::otherSession : Handover::noAnswer;
}
