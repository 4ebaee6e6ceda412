/*
 * Turns ffmpeg's -progress stream into statistics reports. feed buffers incoming bytes, cuts out
 * each complete line and hands its key and value to take, which fills the current report field by
 * field. A progress line closes the report, keeps it only when its time is known, and resets for
 * the next block. An unfinished line stays buffered until later data completes it.
 */
#include "platform/ffmpeg/ffmpeg_progress_parser.h"

namespace {
bool isUnknown(const QByteArray& value) {
    return value.isEmpty() || value == "N/A";
}
}  // namespace

QList<FFmpegStatistics> FFmpegProgressParser::feed(const QByteArray& data) {
    QList<FFmpegStatistics> reports;
    m_pending.append(data);
    qsizetype start = 0;
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n', start)) {
        const QByteArray line = m_pending.mid(start, end - start).trimmed();
        start = end + 1;
        const qsizetype equals = line.indexOf('=');
        // Drops lines without '=' and lines that begin with it, which would have an empty key.
        if (equals > 0) {
            take(line.left(equals).trimmed(), line.mid(equals + 1).trimmed(), reports);
        }
    }
    // Only consumed lines are removed; a partial last line waits for the next call.
    m_pending.remove(0, start);
    return reports;
}

void FFmpegProgressParser::take(const QByteArray& key, const QByteArray& value,
                                QList<FFmpegStatistics>& reports) {
    bool ok = false;
    if (key == "out_time_us") {
        // Before the first packet ffmpeg writes N/A (or a negative start time): no time yet.
        const qint64 us = isUnknown(value) ? -1 : value.toLongLong(&ok);
        m_timeKnown = ok && us >= 0;
        if (m_timeKnown) {
            // out_time_us=2500000 gives 2500 ms. A negative or unparsable value leaves the block
            // unreported.
            m_current.timeMs = us / 1000;
        }
    } else if (key == "total_size") {
        const qint64 size = value.toLongLong(&ok);
        m_current.size = ok ? size : -1;
    } else if (key == "speed") {
        QByteArray number = value;
        if (number.endsWith('x')) {
            number.chop(1);
        }
        // "1.5x" gives 1.5; N/A or text gives 0.
        const double speed = isUnknown(value) ? 0 : number.trimmed().toDouble(&ok);
        m_current.speed = ok ? speed : 0;
    } else if (key == "frame") {
        const qint64 frame = value.toLongLong(&ok);
        m_current.frame = ok ? frame : 0;
    } else if (key == "bitrate") {
        QByteArray number = value;
        if (number.endsWith("kbits/s")) {
            number.chop(7);
        }
        const double bitrate = isUnknown(value) ? 0 : number.trimmed().toDouble(&ok);
        m_current.bitrate = ok ? bitrate : 0;
    } else if (key == "progress") {
        m_current.finalReport = value == "end";
        if (m_timeKnown) {
            reports.append(m_current);
        }
        // Each block names every key again; start the next one clean but keep the id.
        m_current = FFmpegStatistics{.sessionId = m_current.sessionId};
        m_timeKnown = false;
    }
}
