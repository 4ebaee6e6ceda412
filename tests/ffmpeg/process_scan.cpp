/*
 * Finds processes by scanning /proc. Each numeric directory is taken as a pid, and its cmdline is
 * searched for the marker's UTF-8 bytes. Each match is paired with the state letter from its stat
 * file, or an empty state when stat cannot be read.
 */
#include "process_scan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString stateOf(const QString& pidDir) {
    QFile stat(pidDir + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly)) {
        return {};
    }
    // "pid (comm) S ...": the state follows the last parenthesis.
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    // The state is two bytes past the last ')', after one space. Searching for the last ')' keeps
    // a command name that itself holds ')' from misleading the parse: "12 (a) b) S 1" gives "S".
    return close < 0 ? QString() : QString::fromLatin1(text.mid(close + 2, 1));
}
}  // namespace

QList<ScannedProcess> processesWithMarker(const QString& marker) {
    QList<ScannedProcess> found;
    const QByteArray needle = marker.toUtf8();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        // Entries whose names are not a number are not process directories and are skipped.
        if (!ok) {
            continue;
        }
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!cmdline.open(QIODevice::ReadOnly)) {
            // A process that ended between the listing and this open leaves nothing to read and is
            // skipped.
            continue;
        }
        if (cmdline.readAll().contains(needle)) {
            found.append({pid, stateOf(QStringLiteral("/proc/") + entry)});
        }
    }
    return found;
}

bool processExists(qint64 pid) {
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}
