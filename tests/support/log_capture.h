#pragma once

#include <QList>
#include <QStringList>
#include <mutex>

#include "platform/logging/logger.h"

// Collects every log line written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QList<LogRecord> records() const;
    QStringList lines(LogChannel channel) const;
    QStringList allLines() const;
    bool contains(const QString& fragment) const;
    // Index of the first line containing `fragment`, -1 when none.
    int indexOf(const QString& fragment) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    QList<LogRecord> m_records;
    int m_handle;
};
