#include "platform/files/file_system.h"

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
