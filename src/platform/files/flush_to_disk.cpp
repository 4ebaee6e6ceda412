/*
 * Runs FileSystem::flush on the file and then flushFolder on its folder in one QtConcurrent task,
 * keeping the blocking fsync calls off the awaiting thread. The worker returns a FileSystemError
 * as a value, and the coroutine rethrows it after co_await.
 */
#include "platform/files/flush_to_disk.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QtConcurrent>
#include <optional>

#include "platform/files/file_system.h"

QCoro::Task<> flushFileAndFolder(QString file) {
    return flushFileAndFolder(FileSystem::instance(), std::move(file));
}

QCoro::Task<> flushFileAndFolder(FileSystem& fileSystemRef, QString file) {
    // A pointer for the worker lambda to capture; the layer it points to must outlive the flush.
    FileSystem* fileSystem = &fileSystemRef;
    const QString folder = QFileInfo(file).absolutePath();
    QFuture<std::optional<FileSystemError>> flushing =
        QtConcurrent::run([fileSystem, file, folder]() -> std::optional<FileSystemError> {
            try {
                fileSystem->flush(file);
                fileSystem->flushFolder(folder);
            } catch (const FileSystemError& error) {
                return error;
            }
            return std::nullopt;
        });
    const std::optional<FileSystemError> error = co_await flushing;
    if (error) {
        throw *error;
    }
}
