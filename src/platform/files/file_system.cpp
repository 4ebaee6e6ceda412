#include "platform/files/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QFile>

#include "platform/logging/logger.h"

namespace {
std::shared_ptr<FileSystem>& installed() {
    static std::shared_ptr<FileSystem> fileSystem;
    return fileSystem;
}
}  // namespace

bool FileSystemError::isNoSpace() const noexcept {
    return m_errno == ENOSPC || m_errno == EDQUOT;
}

FileSystem& FileSystem::instance() {
    static LocalFileSystem local;
    auto& fileSystem = installed();
    return fileSystem ? *fileSystem : local;
}

void FileSystem::setInstance(std::shared_ptr<FileSystem> fileSystem) {
    installed() = std::move(fileSystem);
}

void LocalFileSystem::replace(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        const int error = errno;
        throw FileSystemError(
            QStringLiteral("Cannot rename file to '%1', path = '%2' (OS Error: %3, errno = %4)")
                .arg(to, from, QString::fromLocal8Bit(std::strerror(error)))
                .arg(error),
            error);
    }
}

bool LocalFileSystem::remove(const QString& path) {
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT) {
        return true;
    }
    Logger::error(QStringLiteral("⚠️ [Files] Could not delete ") + path + QStringLiteral(": ") +
                  QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool isSameFile(const QString& first, const QString& second) {
    struct stat a {};
    struct stat b {};
    if (::stat(QFile::encodeName(first).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(second).constData(), &b) != 0) {
        return false;
    }
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace {
[[noreturn]] void throwCopyError(const QString& what, const QString& path, int error) {
    throw FileSystemError(
        QStringLiteral("%1 '%2': %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error))), error);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // close(2) can report a write that failed late (a full disk on a network mount).
    int release() { return ::close(std::exchange(m_fd, -1)); }

private:
    int m_fd;
};
}  // namespace

void copyFileDurably(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    Descriptor in(::open(source.constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        throwCopyError(QStringLiteral("Cannot read"), from, errno);
    }
    Descriptor out(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (out.get() < 0) {
        throwCopyError(QStringLiteral("Cannot create"), to, errno);
    }
    const auto fail = [&](const QString& what, const QString& path) {
        const int error = errno;
        ::unlink(target.constData());
        throwCopyError(what, path, error);
    };
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(QStringLiteral("Cannot read"), from);
        }
        if (got == 0) {
            break;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out.get(), buffer.constData() + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                fail(QStringLiteral("Cannot write"), to);
            }
            done += put;
        }
    }
    if (::fsync(out.get()) != 0 || out.release() != 0) {
        fail(QStringLiteral("Cannot write"), to);
    }
}

namespace {
// Writes all of `size` bytes, through interruptions; false with errno set on a failure.
bool writeAll(int fd, const char* data, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t put = ::write(fd, data + done, size - done);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += size_t(put);
    }
    return true;
}
}  // namespace

void writeFileDurably(const QString& path, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(path);
    Descriptor out(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (out.get() < 0) {
        throwCopyError(QStringLiteral("Cannot create"), path, errno);
    }
    // The data may fit in the page cache and fail only at fsync or close (a full disk is
    // reported there on some file systems): each step's error counts.
    if (!writeAll(out.get(), bytes.constData(), size_t(bytes.size())) || ::fsync(out.get()) != 0 ||
        out.release() != 0) {
        const int error = errno;
        ::unlink(target.constData());
        throwCopyError(QStringLiteral("Cannot write"), path, error);
    }
}
