#include "support/small_disk.h"

#include <QDir>
#include <QProcess>

namespace {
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
        runQuietly(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
    }
}
