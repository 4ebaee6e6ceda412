#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "platform/core/app_exception.h"

// A file operation that failed, with the system's error number.
class FileSystemError : public AppException {
public:
    FileSystemError(const QString& message, int errorNumber) : AppException(message), m_errno(errorNumber) {}

    int errorNumber() const noexcept { return m_errno; }
    // ENOSPC or EDQUOT: the disk (or the user's quota) is full.
    bool isNoSpace() const noexcept;

private:
    int m_errno;
};

// The file operations of the download engine and the FFmpeg output step. They go through
// this layer so a test can make one fail as a full disk would, without mounting anything.
// Used from the UI thread; the blocking calls, and the removals of a bulk delete, run on
// worker threads.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Moves `from` onto `to` in one step, replacing what is there (both in one folder).
    // Throws FileSystemError.
    virtual void replace(const QString& from, const QString& to) = 0;
    // Moves `from` to `to`, a name that must still be free: when something is there by now (a
    // file the user or another program made meanwhile), nothing moves and FileSystemError
    // carries EEXIST. Throws FileSystemError.
    virtual void publish(const QString& from, const QString& to) = 0;
    // Removes a file. A missing file is no failure; false when it is still there (errno tells
    // why).
    virtual bool remove(const QString& path) = 0;
    // Writes the file's data through to the disk (fsync), so that a rename onto a file the user
    // had publishes the whole new one even after a power cut. Throws FileSystemError. Blocks:
    // call it off the UI thread.
    virtual void flush(const QString& path) = 0;
    // Writes the folder's entries through to the disk (fsync of the folder), so the names made
    // or moved in it survive a power cut. A file system that cannot sync a folder (EINVAL) is
    // no failure. Throws FileSystemError. Blocks: call it off the UI thread.
    virtual void flushFolder(const QString& folder) = 0;

    // The process-wide layer: the real file system unless a test installed another.
    static FileSystem& instance();
    static void setInstance(std::shared_ptr<FileSystem> fileSystem);
};

// Whether two paths name one file (same device and inode), as on a case-insensitive mount
// where "song.M4A" and "song.m4a" are one file. False when either cannot be read.
bool isSameFile(const QString& first, const QString& second);

// The path of `name` in `folder` when `isTaken` does not claim it, else the first of
// "<base>_1<ext>", "<base>_2<ext>", ... that it does not; by default a path is taken when
// something exists there. A dot that begins the name does not start an extension.
QString freeFilePath(const QString& folder, const QString& name,
                     const std::function<bool(const QString&)>& isTaken = {});

// Copies `from` into a new file `to` (which must not exist) and flushes it to the disk, so a
// rename afterwards publishes a whole file. Throws FileSystemError with the system's error
// ("No space left on device" for a full disk) and leaves no `to` behind. Any thread.
void copyFileDurably(const QString& from, const QString& to);
// The same into the existing file `to` (made and held by the caller, see WorkFileLocks), which
// it empties first.
void copyFileDurablyInto(const QString& from, const QString& to);
// Makes the work file `path`, held by this process (see WorkFileLocks), writes `bytes` into it
// and flushes it to the disk. Throws FileSystemError as copyFileDurably does ("Cannot write
// '<path>': No space left on device") and leaves no `path` behind. Any thread.
void writeWorkFileDurably(const QString& path, const QByteArray& bytes);

// The real one, over rename(2), renameat2(2) and unlink(2).
class LocalFileSystem : public FileSystem {
public:
    void replace(const QString& from, const QString& to) override;
    void publish(const QString& from, const QString& to) override;
    bool remove(const QString& path) override;
    void flush(const QString& path) override;
    void flushFolder(const QString& folder) override;
};
