#include "platform/ffmpeg/ffmpeg_staged_output.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>

#include "platform/files/file_system.h"
#include "platform/logging/logger.h"

namespace {
// Lines ffmpeg 5.1 writes when the output could not be written in full, even when it then
// exits 0.
const QLatin1String kWriteErrors[] = {
    QLatin1String("Error writing trailer"),
    QLatin1String("av_interleaved_write_frame()"),
    QLatin1String("Error submitting a packet to the muxer"),
    QLatin1String("Error muxing a packet"),
    QLatin1String("Error closing file"),
    QLatin1String("No space left on device"),
    QLatin1String("Disk quota exceeded"),
};

QCoro::Task<FFmpegOutputExpectation> known(FFmpegOutputExpectation expectation) {
    co_return expectation;
}

QString secondsText(qint64 ms) {
    return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

FFmpegOutputResult failedWith(FFmpegSessionResult session, QString reason, bool noSpace) {
    FFmpegOutputResult result;
    result.outcome = FFmpegOutputResult::Outcome::Failed;
    result.session = std::move(session);
    result.noSpace = noSpace;
    result.reason = noSpace ? QStringLiteral("No space left on device") : std::move(reason);
    return result;
}
}  // namespace

FFmpegStagedOutput::FFmpegStagedOutput(QString target, FFmpegRunner* runner)
    : m_target(std::move(target)), m_staging(stagingPathFor(m_target)), m_runner(runner) {}

FFmpegStagedOutput::~FFmpegStagedOutput() {
    discard();
}

QString FFmpegStagedOutput::stagingPathFor(const QString& target) {
    const QFileInfo info(target);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? info.fileName() : info.completeBaseName();
    QString name = stem + QStringLiteral(".partial");
    if (!suffix.isEmpty()) {
        name += QLatin1Char('.') + suffix;
    }
    return info.dir().filePath(name);
}

FFmpegRunner& FFmpegStagedOutput::runner() const {
    return m_runner ? *m_runner : FFmpegRunner::instance();
}

void FFmpegStagedOutput::discard() {
    if (QFileInfo::exists(m_staging) || QFileInfo(m_staging).isSymLink()) {
        FileSystem::instance().remove(m_staging);
    }
}

std::optional<QString> FFmpegStagedOutput::writeErrorIn(const QString& logs) {
    for (const QStringView line : QStringView(logs).split(u'\n')) {
        for (const QLatin1String& marker : kWriteErrors) {
            if (line.contains(marker)) {
                return line.trimmed().toString();
            }
        }
    }
    return std::nullopt;
}

bool FFmpegStagedOutput::mentionsNoSpace(const QString& text) {
    return text.contains(QLatin1String("No space left on device")) ||
           text.contains(QLatin1String("Disk quota exceeded"));
}

QCoro::Task<FFmpegOutputResult> FFmpegStagedOutput::run(QStringList arguments,
                                                        FFmpegOutputExpectation expectation,
                                                        FFmpegStatisticsCallback onStatistics,
                                                        std::function<void(FFmpegSessionId)> onStarted) {
    return run(std::move(arguments), known(std::move(expectation)), std::move(onStatistics),
               std::move(onStarted));
}

QCoro::Task<FFmpegOutputResult> FFmpegStagedOutput::run(QStringList arguments,
                                                        QCoro::Task<FFmpegOutputExpectation> expectation,
                                                        FFmpegStatisticsCallback onStatistics,
                                                        std::function<void(FFmpegSessionId)> onStarted) {
    // A leftover of an earlier run must not pass for this run's output.
    discard();
    const std::shared_ptr<FFmpegSession> session = runner().start(arguments, std::move(onStatistics));
    if (onStarted) {
        onStarted(session->id());
    }
    FFmpegSessionResult finished = co_await session->completion();
    if (finished.isCancel()) {
        // The expectation's own work ends by itself; the cancel is not held up by it.
        co_return co_await commitIfGood(std::move(finished), FFmpegOutputExpectation{});
    }
    const FFmpegOutputExpectation expected = co_await std::move(expectation);
    co_return co_await commitIfGood(std::move(finished), expected);
}

QCoro::Task<FFmpegOutputResult> FFmpegStagedOutput::commitIfGood(FFmpegSessionResult session,
                                                                 FFmpegOutputExpectation expectation) {
    if (session.isCancel()) {
        discard();
        FFmpegOutputResult result;
        result.outcome = FFmpegOutputResult::Outcome::Cancelled;
        result.session = std::move(session);
        co_return result;
    }
    if (!session.isSuccess()) {
        discard();
        const bool noSpace = mentionsNoSpace(session.logs);
        QString logs = session.logs;
        co_return failedWith(std::move(session), std::move(logs), noSpace);
    }
    if (const std::optional<QString> line = writeErrorIn(session.logs)) {
        discard();
        Logger::error(QStringLiteral("❌ [FFmpeg] Exit code 0 with a write error: ") + *line);
        co_return failedWith(std::move(session),
                             QStringLiteral("the output could not be written (") + *line + u')',
                             mentionsNoSpace(*line));
    }
    const QFileInfo staged(m_staging);
    if (!staged.exists() || staged.size() <= 0) {
        discard();
        co_return failedWith(std::move(session), QStringLiteral("the output is empty"), false);
    }

    std::optional<MediaProbe> probe;
    QString probeError;
    try {
        probe = co_await runner().probe(m_staging);
    } catch (...) {
        probeError = describeCurrentException();
    }
    if (!probe) {
        discard();
        co_return failedWith(std::move(session),
                             QStringLiteral("the output cannot be read (") + probeError + u')', false);
    }
    QString wrong;
    if (expectation.video && !probe->hasVideo()) {
        wrong = QStringLiteral("the output has no video stream");
    } else if (expectation.audio && !probe->hasAudio()) {
        wrong = QStringLiteral("the output has no audio stream");
    } else if (probe->durationMs <= 0) {
        wrong = QStringLiteral("the output has no duration");
    } else if (expectation.durationMs > 0) {
        const qint64 tolerance = std::max(
            expectation.toleranceMs,
            static_cast<qint64>(static_cast<double>(expectation.durationMs) * expectation.toleranceRatio));
        if (std::llabs(probe->durationMs - expectation.durationMs) > tolerance) {
            wrong = QStringLiteral("the output lasts %1 instead of %2")
                        .arg(secondsText(probe->durationMs), secondsText(expectation.durationMs));
        }
    }
    if (!wrong.isEmpty()) {
        discard();
        FFmpegOutputResult result = failedWith(std::move(session), wrong, false);
        result.probe = probe;
        co_return result;
    }

    try {
        FileSystem::instance().replace(m_staging, m_target);
    } catch (const FileSystemError& error) {
        discard();
        FFmpegOutputResult result = failedWith(std::move(session), error.message(), error.isNoSpace());
        result.probe = probe;
        co_return result;
    }
    FFmpegOutputResult result;
    result.outcome = FFmpegOutputResult::Outcome::Committed;
    result.session = std::move(session);
    result.probe = probe;
    co_return result;
}
