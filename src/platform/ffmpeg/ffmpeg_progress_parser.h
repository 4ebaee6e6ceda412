#pragma once

#include <QByteArray>
#include <QList>

#include "platform/ffmpeg/ffmpeg_types.h"

// Reads ffmpeg's "-progress" stream: blocks of key=value lines, each closed by a
// "progress=continue" or "progress=end" line. Data may arrive split anywhere.
class FFmpegProgressParser {
public:
    explicit FFmpegProgressParser(FFmpegSessionId sessionId = 0) : m_current{.sessionId = sessionId} {}

    // Feeds more of the stream; returns the reports completed by it. A report whose
    // processed time is not known yet (N/A) is skipped.
    QList<FFmpegStatistics> feed(const QByteArray& data);

private:
    void take(const QByteArray& key, const QByteArray& value, QList<FFmpegStatistics>& reports);

    QByteArray m_pending;
    FFmpegStatistics m_current;
    bool m_timeKnown = false;
};
