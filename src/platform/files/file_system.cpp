/*
 * Implements the file layer over POSIX calls: renames that replace a name or refuse a taken one,
 * removals that count a missing file as done, fsync of files and folders, and copies and work-file
 * writes that reach the disk before they return. FileSystem::instance hands out the layer a test
 * installed, else one LocalFileSystem kept for the process. Every failure becomes a
 * FileSystemError carrying errno, so callers can tell a full disk (isNoSpace) from other faults.
 * The copy and write helpers unlink their target before they throw.
 */
#include "platform/files/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/files/work_file_locks.h"
#include "platform/logging/logger.h"

namespace {
// A function-local static, so the slot exists before its first use from any file; it stays empty
// until setInstance fills it.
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
    // An empty slot, setInstance(nullptr) included, falls back to the local file system.
    return fileSystem ? *fileSystem : local;
}

void FileSystem::setInstance(std::shared_ptr<FileSystem> fileSystem) {
    installed() = std::move(fileSystem);
}

namespace {
[[noreturn]] void throwRenameError(const QString& from, const QString& to, int error) {
    throw FileSystemError(QStringLiteral("Cannot rename file to '%1', path = '%2' (OS Error: %3, errno = %4)")
                              .arg(to, from, QString::fromLocal8Bit(std::strerror(error)))
                              .arg(error),
                          error);
}
}  // namespace

void LocalFileSystem::replace(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        throwRenameError(from, to, errno);
    }
}

void LocalFileSystem::publish(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray name = QFile::encodeName(to);
    // RENAME_NOREPLACE makes the check for a taken name and the move one atomic step.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) == 0) {
        return;
    }
    // Only EINVAL and ENOSYS mean the flag or the call is unsupported; any other error, EEXIST
    // included, is thrown.
    if (errno != EINVAL && errno != ENOSYS) {
        throwRenameError(from, to, errno);
    }
    // A file system without the flag (some network and FUSE mounts): a hard link fails the same
    // way on a name that is taken.
    if (::link(source.constData(), name.constData()) == 0) {
        ::unlink(source.constData());
        return;
    }
    // EPERM and EOPNOTSUPP are how a file system without hard links refuses one; EEXIST here means
    // the name is taken and is thrown.
    if (errno != EPERM && errno != EOPNOTSUPP) {
        throwRenameError(from, to, errno);
    }
    // Nor hard links (FAT, exFAT): the name is looked at just before the rename.
    struct stat there {};
    // lstat does not follow links, so a dangling link under the name also counts as taken and is
    // reported as EEXIST.
    if (::lstat(name.constData(), &there) == 0) {
        throwRenameError(from, to, EEXIST);
    }
    if (::rename(source.constData(), name.constData()) != 0) {
        throwRenameError(from, to, errno);
    }
}

bool LocalFileSystem::remove(const QString& path) {
    // ENOENT counts as success, so a second removal, or one of a file that never existed, returns
    // true.
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT) {
        return true;
    }
    const int error = errno;
    Logger::error(QStringLiteral("⚠️ [Files] Could not delete ") + path + QStringLiteral(": ") +
                  QString::fromLocal8Bit(std::strerror(error)));
    // Logging can make system calls that overwrite errno, so the unlink error is put back for the
    // caller.
    errno = error;
    return false;
}

namespace {
// fsync(2) of what `path` names, opened with `flags`; the error number, or 0.
int syncPath(const QString& path, int flags) {
    // A read-only descriptor is enough for fsync; with O_DIRECTORY the same call syncs a folder's
    // entries.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0) {
        return errno;
    }
    // errno is read before close, which could overwrite it.
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

[[noreturn]] void throwFlushError(const QString& path, int error) {
    throw FileSystemError(
        QStringLiteral("Cannot flush '%1': %2").arg(path, QString::fromLocal8Bit(std::strerror(error))),
        error);
}
}  // namespace

void LocalFileSystem::flush(const QString& path) {
    if (const int error = syncPath(path, 0)) {
        throwFlushError(path, error);
    }
}

void LocalFileSystem::flushFolder(const QString& folder) {
    const int error = syncPath(folder, O_DIRECTORY);
    // Some network and FUSE mounts do not sync a folder; their renames are as durable as they get.
    if (error != 0 && error != EINVAL) {
        throwFlushError(folder, error);
    }
}

QString freeFilePath(const QString& folder, const QString& name,
                     const std::function<bool(const QString&)>& isTaken) {
    // Without a predicate, a dangling link counts as taken: exists() follows links and is false
    // for it.
    const auto taken = [&isTaken](const QString& path) {
        if (isTaken) {
            return isTaken(path);
        }
        const QFileInfo info(path);
        return info.exists() || info.isSymLink();
    };
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // dot > 0 keeps a leading dot in the base: ".hidden" becomes ".hidden_1". "song.m4a" gives
    // "song_1.m4a", then "song_2.m4a"; "a.tar.gz" splits at the last dot, giving "a.tar_1.gz".
    const bool hasExtension = dot > 0;
    const QString base = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    const QDir dir(folder);
    QString candidate = dir.filePath(name);
    // The search has no upper bound: it runs until `taken` turns down a candidate.
    for (qint64 n = 1; taken(candidate); ++n) {
        candidate = dir.filePath(base + QLatin1Char('_') + QString::number(n) + extension);
    }
    return candidate;
}

bool isSameFile(const QString& first, const QString& second) {
    struct stat a {};
    struct stat b {};
    if (::stat(QFile::encodeName(first).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(second).constData(), &b) != 0) {
        return false;
    }
    // stat follows links, so a link and its target compare as one file.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace {
[[noreturn]] void throwCopyError(const QString& what, const QString& path, int error) {
    throw FileSystemError(
        QStringLiteral("%1 '%2': %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error))), error);
}

// Closes the descriptor on every way out, the throws of copyDurably included; release closes early
// and returns close's result so a late write error still counts.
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

// `createFlags` sets the contract: O_CREAT|O_EXCL refuses an existing `to`, while O_TRUNC needs
// one and empties it. The 0644 mode applies only when the file is created.
void copyDurably(const QString& from, const QString& to, int createFlags) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    Descriptor in(::open(source.constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        throwCopyError(QStringLiteral("Cannot read"), from, errno);
    }
    Descriptor out(::open(target.constData(), O_WRONLY | O_CLOEXEC | createFlags, 0644));
    if (out.get() < 0) {
        throwCopyError(QStringLiteral("Cannot create"), to, errno);
    }
    // errno is saved before unlink can overwrite it. Failures from here on unlink `to`, in the
    // O_TRUNC case the caller's existing file too; a failed open of `to` unlinks nothing.
    const auto fail = [&](const QString& what, const QString& path) {
        const int error = errno;
        ::unlink(target.constData());
        throwCopyError(what, path, error);
    };
    // One 1 MiB buffer reused for every read; it is left unzeroed because read fills each part
    // that is written out.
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
        if (!writeAll(out.get(), buffer.constData(), size_t(got))) {
            fail(QStringLiteral("Cannot write"), to);
        }
    }
    // fsync before close puts the page-cache data on the disk before the copy counts as done; an
    // error from close fails the copy as well.
    if (::fsync(out.get()) != 0 || out.release() != 0) {
        fail(QStringLiteral("Cannot write"), to);
    }
}
}  // namespace

void copyFileDurably(const QString& from, const QString& to) {
    copyDurably(from, to, O_CREAT | O_EXCL);
}

void copyFileDurablyInto(const QString& from, const QString& to) {
    copyDurably(from, to, O_TRUNC);
}

// create makes the file when it is missing, so the open below needs no O_CREAT; O_TRUNC drops
// older contents.
void writeWorkFileDurably(const QString& path, const QByteArray& bytes) {
    // Held before anything is written, so another instance's start-up sweep leaves it.
    if (!WorkFileLocks::create(path)) {
        throwCopyError(QStringLiteral("Cannot create"), path, errno);
    }
    const QByteArray target = QFile::encodeName(path);
    Descriptor out(::open(target.constData(), O_WRONLY | O_CLOEXEC | O_TRUNC));
    // The data may fit in the page cache and fail only at fsync or close (a full disk is
    // reported there on some file systems): each step's error counts.
    if (out.get() < 0 || !writeAll(out.get(), bytes.constData(), size_t(bytes.size())) ||
        ::fsync(out.get()) != 0 || out.release() != 0) {
        // errno is saved first, as unlink and release may change it; the file is unlinked while
        // still held and let go only afterwards.
        const int error = errno;
        ::unlink(target.constData());
        WorkFileLocks::release(path);
        throwCopyError(QStringLiteral("Cannot write"), path, error);
    }
}
