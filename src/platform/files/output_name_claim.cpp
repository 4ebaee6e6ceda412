/*
 * Keeps a process-wide set of output paths held by live claims, under one mutex, so concurrent
 * runs get distinct time-stamped names. take counts stamps up from the given time, skipping paths
 * in the set or on disk, and records the name's parts so takeNext can go on past the last stamp.
 * The destructor's release drops the object's path from the set.
 */
#include "platform/files/output_name_claim.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <mutex>

namespace {
std::mutex& claimsMutex() {
    static std::mutex mutex;
    return mutex;
}

QSet<QString>& claimedNames() {
    static QSet<QString> names;
    return names;
}

// A dangling link counts as present, since exists() follows links and is false for it.
bool hasFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}
}  // namespace

OutputNameClaim::~OutputNameClaim() {
    release();
}

QString OutputNameClaim::take(const QString& folder, const QString& prefix, qint64 nowMs,
                              const QString& extension) {
    const QDir dir(folder);
    const std::lock_guard lock(claimsMutex());
    // The old name is let go under the same lock, so no other run can slip in between the release
    // and the new claim.
    if (!m_path.isEmpty()) {
        claimedNames().remove(m_path);
        m_path.clear();
    }
    for (qint64 stamp = nowMs;; ++stamp) {
        const QString candidate = dir.filePath(prefix + QString::number(stamp) + extension);
        if (claimedNames().contains(candidate) || hasFile(candidate)) {
            continue;
        }
        claimedNames().insert(candidate);
        m_path = candidate;
        m_folder = folder;
        m_prefix = prefix;
        m_extension = extension;
        m_stamp = stamp;
        return candidate;
    }
}

QString OutputNameClaim::takeNext() {
    if (m_path.isEmpty()) {
        return QString();
    }
    // Copies, so take does not read members through references while it assigns them.
    const QString folder = m_folder;
    const QString prefix = m_prefix;
    const QString extension = m_extension;
    // Example: holding stamp 1000 while a file has appeared at 1001 gives the name with stamp
    // 1002.
    return take(folder, prefix, m_stamp + 1, extension);
}

bool OutputNameClaim::isClaimed(const QString& path) {
    const std::lock_guard lock(claimsMutex());
    return claimedNames().contains(path);
}

void OutputNameClaim::release() {
    if (m_path.isEmpty()) {
        return;
    }
    const std::lock_guard lock(claimsMutex());
    claimedNames().remove(m_path);
    m_path.clear();
}
