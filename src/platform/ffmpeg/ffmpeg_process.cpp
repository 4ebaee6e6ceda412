#include "platform/ffmpeg/ffmpeg_process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QFileInfo>

#include "platform/core/app_exception.h"
#include "platform/core/child_environment.h"
#include "platform/logging/logger.h"

FFmpegProcess::FFmpegProcess(FFmpegSessionId id, QString program, QStringList arguments,
                             bool progressOnStdout, FFmpegStatisticsCallback onStatistics,
                             EndCallback onEnded, QObject* parent)
    : QObject(parent),
      m_id(id),
      m_process(this),
      m_progressOnStdout(progressOnStdout),
      m_parser(id),
      m_onStatistics(std::move(onStatistics)),
      m_onEnded(std::move(onEnded)) {
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardInputFile(QProcess::nullDevice());
    // No secrets of ours in FFmpeg's environment.
    m_process.setProcessEnvironment(ChildEnvironment::clean());
    // The child dies with us: if the application is killed, no ffmpeg keeps running as an
    // orphan. The check after prctl covers a parent that died before it took effect.
    const pid_t parentPid = ::getpid();
    m_process.setChildProcessModifier([parentPid] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parentPid) {
            ::_exit(127);
        }
    });
    m_killTimer.setSingleShot(true);
    connect(&m_killTimer, &QTimer::timeout, this, [this] { m_process.kill(); });
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &FFmpegProcess::readProgress);
    connect(&m_process, &QProcess::readyReadStandardError, this, &FFmpegProcess::readLog);
    connect(&m_process, &QProcess::finished, this, &FFmpegProcess::onFinished);
    connect(&m_process, &QProcess::errorOccurred, this, &FFmpegProcess::onError);
}

FFmpegProcess::~FFmpegProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        endNow();
    }
}

void FFmpegProcess::start() {
    m_process.start(QIODevice::ReadOnly);
}

void FFmpegProcess::cancel(std::chrono::milliseconds grace) {
    if (m_ended || m_cancelled) {
        return;
    }
    m_cancelled = true;
    m_process.terminate();
    m_killTimer.start(grace);
}

void FFmpegProcess::endNow() {
    m_ended = true;
    m_killTimer.stop();
    disconnect(&m_process, nullptr, this, nullptr);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        // The application is going away: reap the child here so no zombie is left behind.
        m_process.waitForFinished(3000);
    }
}

void FFmpegProcess::readProgress() {
    const QByteArray data = m_process.readAllStandardOutput();
    if (!m_progressOnStdout) {
        m_output.append(data);
        return;
    }
    for (const FFmpegStatistics& statistics : m_parser.feed(data)) {
        m_lastStatistics = statistics;
        if (!m_onStatistics) {
            continue;
        }
        // A throwing callback must not cross the event loop nor stop the run.
        try {
            m_onStatistics(statistics);
        } catch (...) {
            Logger::error(QStringLiteral("⚠️ [FFmpeg] Statistics callback failed: ") +
                          describeCurrentException());
        }
        if (m_ended) {
            return;  // the callback ended the application's sessions
        }
    }
}

void FFmpegProcess::readLog() {
    m_log.append(m_process.readAllStandardError());
}

void FFmpegProcess::onFinished(int exitCode, QProcess::ExitStatus status) {
    readProgress();
    readLog();
    Outcome outcome;
    outcome.logs = QString::fromUtf8(m_log);
    const auto appendLine = [&outcome](const QString& line) {
        if (!outcome.logs.isEmpty() && !outcome.logs.endsWith(u'\n')) {
            outcome.logs += u'\n';
        }
        outcome.logs += line;
    };
    const QString program = QFileInfo(m_process.program()).fileName();
    if (m_cancelled) {
        outcome.returnCode = kFFmpegCancelCode;
        outcome.cancelled = true;
    } else if (status == QProcess::NormalExit) {
        outcome.returnCode = exitCode;
        if (exitCode != 0) {
            // Stopped from outside: ffmpeg caught the signal, closed its files and exited 255.
            outcome.endSignal = signalNamedIn(outcome.logs);
        }
        if (outcome.endSignal) {
            FFmpegSessionResult described;
            described.returnCode = exitCode;
            described.endSignal = outcome.endSignal;
            appendLine(
                QStringLiteral("%1 failed: stopped from outside by %2").arg(program, described.endText()));
        }
    } else {
        // QProcess reports the signal that killed the process as its exit code.
        outcome.endSignal = exitCode;
        FFmpegSessionResult described;
        described.endSignal = exitCode;
        appendLine(QStringLiteral("%1 failed: killed by %2").arg(program, described.endText()));
    }
    end(std::move(outcome));
}

std::optional<int> FFmpegProcess::signalNamedIn(const QString& logs) {
    // Only ffmpeg's own line at the start of a line counts: echoed metadata is indented.
    static const QLatin1String kStopped("Exiting normally, received signal ");
    for (const QStringView line : QStringView(logs).split(u'\n')) {
        if (!line.startsWith(kStopped)) {
            continue;
        }
        QStringView number = line.mid(kStopped.size()).trimmed();
        if (number.endsWith(u'.')) {
            number.chop(1);
        }
        bool ok = false;
        const int value = number.toInt(&ok);
        if (ok && value > 0) {
            return value;
        }
    }
    return std::nullopt;
}

void FFmpegProcess::onError(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) {
        return;  // crashes arrive through finished() with the rest of the output
    }
    Outcome outcome;
    if (m_cancelled) {
        outcome.returnCode = kFFmpegCancelCode;
        outcome.cancelled = true;
    }
    outcome.logs = QStringLiteral("Failed to start %1: %2").arg(m_process.program(), m_process.errorString());
    end(std::move(outcome));
}

void FFmpegProcess::end(Outcome outcome) {
    if (m_ended) {
        return;
    }
    m_ended = true;
    m_killTimer.stop();
    outcome.output = std::move(m_output);
    outcome.lastStatistics = m_lastStatistics;
    if (m_onEnded) {
        m_onEnded(std::move(outcome));
    }
}
