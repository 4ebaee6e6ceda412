#include "platform/core/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {
// One key per folder, however it was spelled.
QString folderKey(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
}

struct Registry {
    std::mutex mutex;
    QSet<QString> held;
    std::vector<std::unique_ptr<DataFolderLock>> processLocks;
};

Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

DataFolderLock::DataFolderLock(QString folder) : m_folder(std::move(folder)) {}

DataFolderLock::~DataFolderLock() {
    if (m_fd < 0) {
        return;
    }
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        r.held.remove(folderKey(m_folder));
    }
    // Closing drops the lock. The file stays: removing it would let a process that opened it
    // just before lock a file nobody else sees any more.
    ::close(m_fd);
}

QString DataFolderLock::filePath() const {
    return m_folder + QLatin1Char('/') + QLatin1String(kFileName);
}

DataFolderLock::Result DataFolderLock::tryLock() {
    if (m_fd >= 0) {
        return Result::acquired;
    }
    m_error.clear();
    const QByteArray path = QFile::encodeName(filePath());
    // Close-on-exec: FFmpeg and the other children must not keep the lock after a kill.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return Result::failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            return Result::heldElsewhere;
        }
        m_error = QString::fromLocal8Bit(std::strerror(error));
        return Result::failed;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // The id is only informative: the lock holds whether or not it could be written.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
    }
    m_fd = fd;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.held.insert(folderKey(m_folder));
    return Result::acquired;
}

qint64 DataFolderLock::holderPid() const {
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    bool ok = false;
    const qint64 pid = file.readLine(32).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

bool DataFolderLock::isHeldByThisProcess(const QString& folder) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.held.contains(folderKey(folder));
}

bool DataFolderLock::claimForProcess(const QString& folder) {
    if (isHeldByThisProcess(folder)) {
        return true;
    }
    auto lock = std::make_unique<DataFolderLock>(folder);
    if (lock->tryLock() != Result::acquired) {
        return false;
    }
    auto& r = registry();
    std::lock_guard guard(r.mutex);
    r.processLocks.push_back(std::move(lock));
    return true;
}
