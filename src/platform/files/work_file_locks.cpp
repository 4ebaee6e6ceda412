#include "platform/files/work_file_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QHash>
#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/logging/logger.h"

namespace {
// One open file and its lock; names that share a file share this (the lock lasts until the
// last of them lets go).
struct Held {
    explicit Held(int descriptor) : fd(descriptor) {}
    ~Held() { ::close(fd); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    int fd;
};

struct Table {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<Held>> byPath;
    WorkFileLocks::SystemCalls calls;  // read and set under the mutex
};

Table& table() {
    static Table t;
    return t;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `fd` is still the file at `path`: one deleted or replaced between its opening and
// its locking is nobody's work file any more.
bool isFileAt(int fd, const QByteArray& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && sameFile(opened, named);
}

// The entry for `path` while it still names the held file; a stale one is dropped.
std::shared_ptr<Held> liveEntry(Table& t, const QString& path, const QByteArray& encoded) {
    const auto it = t.byPath.find(path);
    if (it == t.byPath.end()) {
        return nullptr;
    }
    if (isFileAt(it.value()->fd, encoded)) {
        return it.value();
    }
    t.byPath.erase(it);
    return nullptr;
}

// flock(2), or what a test put in its place. Called under the table's mutex.
int lockFile(const Table& t, int fd, int operation) {
    return t.calls.flock ? t.calls.flock(fd, operation) : ::flock(fd, operation);
}

int openForLock(const QByteArray& path, int flags) {
    // Read-write where allowed: a lock over NFS needs a file open for writing.
    int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | flags, 0666);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)) {
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | flags, 0666);
    }
    return fd;
}

// Opens (with `flags`) and locks `path`. A sweep of another instance holds a file only for
// the moment of its check, so a lock found taken is tried a few more times. -1 with errno set
// when it cannot be had: EWOULDBLOCK while another holder keeps it, ENOENT while it keeps
// being deleted or replaced.
int lockAt(const Table& t, const QString& name, const QByteArray& path, int flags) {
    int error = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = openForLock(path, flags);
        if (fd < 0) {
            return -1;
        }
        if (t.calls.afterOpen) {
            t.calls.afterOpen(name);
        }
        if (lockFile(t, fd, LOCK_EX | LOCK_NB) != 0) {
            error = errno;
            ::close(fd);
            if (error != EWOULDBLOCK) {
                errno = error;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        if (isFileAt(fd, path)) {
            return fd;
        }
        // Swept (or replaced) between the open and the lock: open what is there now.
        ::close(fd);
        error = ENOENT;
    }
    errno = error;
    return -1;
}

// Whether this process holds the file `opened` under any name.
bool heldHere(const Table& t, const struct stat& opened) {
    for (auto it = t.byPath.cbegin(); it != t.byPath.cend(); ++it) {
        struct stat held {};
        if (::fstat(it.value()->fd, &held) == 0 && sameFile(held, opened)) {
            return true;
        }
    }
    return false;
}

// Takes the sweep's lock on `fd` for the moment of its check: 0, EWOULDBLOCK when a holder has
// the file, or another error.
int lockForSweep(const Table& t, int fd) {
    if (lockFile(t, fd, LOCK_EX | LOCK_NB) == 0) {
        return 0;
    }
    const int error = errno;
    if (error != EBADF) {
        return error;
    }
    // flock emulated by byte-range locks (NFSv4) on a descriptor it will not lock exclusively:
    // a shared byte-range lock is refused all the same while an owner's exclusive one stands,
    // and keeps an owner from taking one until the check is done.
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0;
    if (::fcntl(fd, F_SETLK, &range) == 0) {
        return 0;
    }
    return errno == EACCES || errno == EAGAIN ? EWOULDBLOCK : errno;
}
}  // namespace

namespace WorkFileLocks {

bool create(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    const QByteArray encoded = QFile::encodeName(path);
    auto& t = table();
    std::lock_guard lock(t.mutex);
    if (liveEntry(t, path, encoded)) {
        return true;
    }
    const int fd = lockAt(t, path, encoded, O_CREAT);
    if (fd < 0) {
        const int error = errno;
        Logger::error(QStringLiteral("⚠️ [Files] Could not hold the work file ") + path);
        errno = error;
        return false;
    }
    t.byPath.insert(path, std::make_shared<Held>(fd));
    return true;
}

bool hold(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    const QByteArray encoded = QFile::encodeName(path);
    auto& t = table();
    std::lock_guard lock(t.mutex);
    if (liveEntry(t, path, encoded)) {
        return true;
    }
    struct stat named {};
    if (::lstat(encoded.constData(), &named) != 0) {
        return false;
    }
    for (auto it = t.byPath.cbegin(); it != t.byPath.cend(); ++it) {
        struct stat opened {};
        if (::fstat(it.value()->fd, &opened) == 0 && sameFile(opened, named)) {
            // A copy first: an insert that grows the table moves its entries, and Qt 6.4
            // would then copy from the moved-from one (an empty pointer).
            const std::shared_ptr<Held> shared = it.value();
            t.byPath.insert(path, shared);
            return true;
        }
    }
    const int fd = lockAt(t, path, encoded, 0);
    if (fd < 0) {
        return false;
    }
    t.byPath.insert(path, std::make_shared<Held>(fd));
    return true;
}

void release(const QString& path) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    t.byPath.remove(path);
}

bool isHeld(const QString& path) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    return liveEntry(t, path, QFile::encodeName(path)) != nullptr;
}

Removal removeUnlessHeld(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    auto& t = table();
    std::lock_guard lock(t.mutex);
    if (liveEntry(t, path, encoded)) {
        const bool removed = ::unlink(encoded.constData()) == 0 || errno == ENOENT;
        t.byPath.remove(path);
        return removed ? Removal::removed : Removal::failed;
    }
    const int fd = openForLock(encoded, 0);
    if (fd < 0) {
        if (errno == ENOENT) {
            return Removal::missing;
        }
        // A link under a work file's name: nothing writes through it.
        if (errno == ELOOP) {
            return ::unlink(encoded.constData()) == 0 ? Removal::removed : Removal::failed;
        }
        return Removal::failed;
    }
    Removal removal = Removal::failed;
    struct stat opened {};
    const int locked = ::fstat(fd, &opened) != 0 ? errno
                       : heldHere(t, opened)     ? EWOULDBLOCK
                                                 : lockForSweep(t, fd);
    if (locked != 0) {
        // Taken by a live owner, of this process under another name or of another one; a file
        // system without locks cannot tell, so it stays too.
        removal = locked == EWOULDBLOCK ? Removal::held : Removal::failed;
    } else if (!isFileAt(fd, encoded)) {
        removal = Removal::missing;
    } else {
        // Deleted while locked: an owner that locks it next finds the name gone and makes a
        // new file.
        removal = ::unlink(encoded.constData()) == 0 ? Removal::removed : Removal::failed;
    }
    ::close(fd);
    return removal;
}

void setSystemCalls(SystemCalls calls) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    t.calls = std::move(calls);
}

}  // namespace WorkFileLocks
