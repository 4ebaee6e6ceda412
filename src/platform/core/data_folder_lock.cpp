#include "platform/core/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
    std::function<void(const QString&)> afterOpen;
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
    if (m_folderFd >= 0) {
        ::close(m_folderFd);
    }
}

QString DataFolderLock::filePath() const {
    return m_folder + QLatin1Char('/') + QLatin1String(kFileName);
}

namespace {
// Whether `fd` is still the file at `path` (device and inode): a lock on a file that was
// deleted or replaced meanwhile holds nothing anyone else sees.
bool isFileAt(int fd, const QByteArray& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Takes the folder itself: unlike its lock file, a folder that holds the database cannot be
// deleted and made again under a running holder, so a launch after someone deleted the lock
// file still meets the holder here. -1 with `error` set when the folder cannot be opened,
// -1 with EWOULDBLOCK when another holder has it, and -2 when the file system cannot lock a
// folder (then the lock file alone decides).
int lockFolder(const QByteArray& folder, int& error) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return fd;
    }
    error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? -1 : -2;
}
}  // namespace

DataFolderLock::Result DataFolderLock::tryLock() {
    if (m_fd >= 0) {
        return Result::acquired;
    }
    m_error.clear();
    int error = 0;
    const int folderFd = lockFolder(QFile::encodeName(m_folder), error);
    if (folderFd == -1) {
        if (error == EWOULDBLOCK) {
            return Result::heldElsewhere;
        }
        m_error = QString::fromLocal8Bit(std::strerror(error));
        return Result::failed;
    }
    const auto giveUp = [folderFd] {
        if (folderFd >= 0) {
            ::close(folderFd);
        }
    };
    const QByteArray path = QFile::encodeName(filePath());
    std::function<void(const QString&)> afterOpen;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        afterOpen = r.afterOpen;
    }
    // The file is still taken as well: an earlier release holds only the file.
    for (int attempt = 0;; ++attempt) {
        // Close-on-exec: FFmpeg and the other children must not keep the lock after a kill.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            giveUp();
            return Result::failed;
        }
        if (afterOpen) {
            afterOpen(filePath());
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int lockError = errno;
            ::close(fd);
            giveUp();
            if (lockError == EWOULDBLOCK) {
                return Result::heldElsewhere;
            }
            m_error = QString::fromLocal8Bit(std::strerror(lockError));
            return Result::failed;
        }
        if (isFileAt(fd, path)) {
            m_fd = fd;
            break;
        }
        // Deleted or replaced between the open and the lock: that one is nobody's lock.
        ::close(fd);
        if (attempt == 8) {
            m_error = QStringLiteral("the lock file keeps changing");
            giveUp();
            return Result::failed;
        }
    }
    m_folderFd = folderFd >= 0 ? folderFd : -1;
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // The id is only informative: the lock holds whether or not it could be written.
    if (::ftruncate(m_fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(m_fd, pid.constData(), size_t(pid.size()), 0);
    }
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

void DataFolderLock::setAfterOpen(std::function<void(const QString&)> hook) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.afterOpen = std::move(hook);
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
