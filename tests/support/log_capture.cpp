/*
 * Collects every log record for as long as the object lives, through a sink registered with Logger
 * in the constructor and removed in the destructor. A mutex guards the list against appends
 * arriving while a test reads or clears it. Each reader takes a locked copy from records() and
 * filters that copy unlocked.
 */
#include "support/log_capture.h"

LogCapture::LogCapture() {
    // The sink captures this, so it must be removed before the members are destroyed, as the
    // destructor does.
    m_handle = Logger::addSink([this](const LogRecord& record) {
        std::lock_guard lock(m_mutex);
        m_records.append(record);
    });
}

LogCapture::~LogCapture() {
    Logger::removeSink(m_handle);
}

QList<LogRecord> LogCapture::records() const {
    std::lock_guard lock(m_mutex);
    return m_records;
}

QStringList LogCapture::lines(LogChannel channel) const {
    QStringList result;
    for (const auto& record : records()) {
        if (record.channel == channel) {
            result.append(record.line);
        }
    }
    return result;
}

QStringList LogCapture::allLines() const {
    QStringList result;
    for (const auto& record : records()) {
        result.append(record.line);
    }
    return result;
}

bool LogCapture::contains(const QString& fragment) const {
    return indexOf(fragment) >= 0;
}

int LogCapture::indexOf(const QString& fragment) const {
    const QStringList all = allLines();
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].contains(fragment)) {
            return i;
        }
    }
    return -1;
}

void LogCapture::clear() {
    std::lock_guard lock(m_mutex);
    m_records.clear();
}
