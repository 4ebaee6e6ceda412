#pragma once

#include <QList>
#include <QString>

// Processes of this machine whose command line contains `marker` (Linux /proc), with their
// state letter ("Z" for a zombie). Lets a test prove that no ffmpeg outlived its session.
struct ScannedProcess {
    qint64 pid = 0;
    QString state;
};
QList<ScannedProcess> processesWithMarker(const QString& marker);
bool processExists(qint64 pid);
