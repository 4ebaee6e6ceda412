/*
 * Mounts a size-limited tmpfs on a folder by running mount, unmounts it lazily when the object
 * goes, and can fill it with a filler file until writes fail with ENOSPC. Both commands run
 * through runQuietly(), and fillUp() does nothing unless the mount succeeded.
 */
#include "support/small_disk.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {
// Only an exit code of 0 from a normal exit within ten seconds counts as success. A timeout, a
// crash and a nonzero code all count as failure.
bool runQuietly(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}
}  // namespace

SmallDisk::SmallDisk(const QString& folder, int kibibytes) : m_folder(folder) {
    QDir().mkpath(folder);
    m_mounted =
        runQuietly(QStringLiteral("mount"),
                   {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                    QStringLiteral("size=%1k,mode=0700").arg(kibibytes), QStringLiteral("tmpfs"), folder});
}

SmallDisk::~SmallDisk() {
    if (m_mounted) {
        // -l detaches the mount even while files inside are still open, so descriptors a test
        // leaves behind do not keep the tmpfs mounted.
        runQuietly(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
    }
}

bool SmallDisk::fillUp() const {
    if (!m_mounted) {
        return false;
    }
    const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(QStringLiteral("filler")));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const QByteArray block(4096, '\0');
    bool full = false;
    // Writes 4 KiB blocks until one fails with ENOSPC, capped at 2^20 blocks (4 GiB) so that a
    // larger mount cannot loop for long. A write that fails with any other error does not stop the
    // loop.
    for (int i = 0; i < 1 << 20 && !full; ++i) {
        full = ::write(fd, block.constData(), size_t(block.size())) < 0 && errno == ENOSPC;
    }
    ::close(fd);
    return full;
}
