#pragma once

#include <QString>
#include <functional>

// An exclusive lock on one application data folder (its "instance.lock" file), held while the
// object lives. It is an flock(2) lock: the kernel drops it when the holding process ends in
// any way, a kill included, so a lock left behind by a dead process never blocks the next
// start and no process id has to be guessed stale. The holder writes its process id into the
// file so that a later launch can name it.
//
// The folder itself is locked as well (flock on the folder's descriptor): a lock file that
// someone deletes under a running holder would otherwise let the next launch lock a new file
// at the same path and run on the same database. A lock file found replaced between its
// opening and its locking is opened again.
class DataFolderLock {
public:
    enum class Result { acquired, heldElsewhere, failed };

    explicit DataFolderLock(QString folder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Never waits. `heldElsewhere` when another holder has it (another process, or another
    // lock object of this one); `failed` when the file cannot be opened or locked at all.
    Result tryLock();
    bool isLocked() const { return m_fd >= 0; }
    QString folder() const { return m_folder; }
    QString filePath() const;
    // Why the last tryLock() failed.
    QString errorString() const { return m_error; }
    // The process id the current holder wrote; 0 when unknown.
    qint64 holderPid() const;

    // True when a lock object of this process holds `folder`.
    static bool isHeldByThisProcess(const QString& folder);
    // Makes sure this process holds `folder`: true when it already does, or when it takes the
    // lock now (then kept until the process ends). False when another process holds it.
    static bool claimForProcess(const QString& folder);

    static constexpr const char* kFileName = "instance.lock";

    // A seam for tests, standing in for another process: runs between the lock file's opening
    // and its locking (process-wide; none by default).
    static void setAfterOpen(std::function<void(const QString& lockFile)> hook);

private:
    QString m_folder;
    int m_fd = -1;
    int m_folderFd = -1;  // the folder's own lock; -1 where the file system cannot lock folders
    QString m_error;
};
