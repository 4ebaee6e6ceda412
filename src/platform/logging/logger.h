#pragma once

#include <QString>
#include <functional>

// The one logger. Two channels: the debug log (service lines; error lines carry a stack
// text) and standard output (request logs, command lines, debug traces).
enum class LogChannel { Debug, Stdout };

struct LogRecord {
    LogChannel channel;
    QString line;
    QString stack;  // empty unless the line reports an error
};

class Logger {
public:
    using Sink = std::function<void(const LogRecord&)>;

    static void debug(const QString& line);
    // A debug-log line about an error; `stack` defaults to the caller's stack.
    static void error(const QString& line, const QString& stack = {});
    static void out(const QString& line);

    // Extra receivers (tests capture lines with these). Returns a handle for removeSink.
    static int addSink(Sink sink);
    static void removeSink(int handle);
    // Turns the console writing off or on (tests keep their output quiet).
    static void setConsoleEnabled(bool enabled);

private:
    static void write(LogRecord record);
};

QString currentStackTrace(int skipFrames = 1);
