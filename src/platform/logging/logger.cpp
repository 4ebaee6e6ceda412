#include "platform/logging/logger.h"

#include <execinfo.h>

#include <QDateTime>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/logging/log_text.h"

namespace {
struct LoggerState {
    std::mutex mutex;
    std::map<int, Logger::Sink> sinks;
    int nextHandle = 0;
    std::atomic_bool console{true};
};

LoggerState& state() {
    static LoggerState s;
    return s;
}
}  // namespace

void Logger::debug(const QString& line) {
    write({LogChannel::Debug, line, {}});
}

void Logger::error(const QString& line, const QString& stack) {
    write({LogChannel::Debug, line, stack.isEmpty() ? currentStackTrace(2) : stack});
}

void Logger::out(const QString& line) {
    write({LogChannel::Stdout, line, {}});
}

int Logger::addSink(Sink sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const int handle = ++s.nextHandle;
    s.sinks.emplace(handle, std::move(sink));
    return handle;
}

void Logger::removeSink(int handle) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(handle);
}

void Logger::setConsoleEnabled(bool enabled) {
    state().console = enabled;
}

void Logger::write(LogRecord record) {
    // Nothing written anywhere, sinks included, carries a secret or a URL's password.
    record.line = LogText::redact(record.line);
    record.stack = LogText::redact(record.stack);
    auto& s = state();
    std::map<int, Sink> sinks;
    {
        std::lock_guard lock(s.mutex);
        sinks = s.sinks;
        if (s.console) {
            if (record.channel == LogChannel::Stdout) {
                std::fprintf(stdout, "%s\n", record.line.toUtf8().constData());
                std::fflush(stdout);
            } else {
                const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz"));
                std::fprintf(stderr, "[%s] %s\n", stamp.toUtf8().constData(),
                             record.line.toUtf8().constData());
                if (!record.stack.isEmpty()) {
                    std::fprintf(stderr, "%s\n", record.stack.toUtf8().constData());
                }
            }
        }
    }
    for (const auto& [handle, sink] : sinks) {
        sink(record);
    }
}

QString currentStackTrace(int skipFrames) {
    void* frames[48];
    const int count = backtrace(frames, 48);
    char** symbols = backtrace_symbols(frames, count);
    QString text;
    for (int i = skipFrames; symbols && i < count; ++i) {
        text += QStringLiteral("#") + QString::number(i - skipFrames) + QStringLiteral("  ") +
                QString::fromLocal8Bit(symbols[i]) + QLatin1Char('\n');
    }
    std::free(symbols);
    return text.trimmed();
}
