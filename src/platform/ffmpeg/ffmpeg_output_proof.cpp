/*
 * Proves a finished media file against an expectation by running checks in a fixed order and
 * returning the first failure as a verdict with a fault and a reason. The file must exist and be
 * non-empty, then be probed, and every later verdict carries that probe. The checks then cover
 * stream presence, each listed stream's length, packet holes, pictures missing at part starts, and
 * last the overall length. Only a file that passes all of them is marked proven.
 */
#include "platform/ffmpeg/ffmpeg_output_proof.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdlib>

#include "platform/core/app_exception.h"
#include "platform/ffmpeg/ffmpeg_runner.h"

namespace {
QString secondsText(qint64 ms) {
    // Milliseconds as seconds with one decimal: 12345 gives "12.3 s".
    return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

FFmpegOutputProof::Verdict flawed(FFmpegOutputResult::Fault fault, QString reason,
                                  std::optional<MediaProbe> probe = std::nullopt) {
    FFmpegOutputProof::Verdict verdict;
    verdict.fault = fault;
    verdict.reason = std::move(reason);
    verdict.probe = std::move(probe);
    return verdict;
}
}  // namespace

QCoro::Task<FFmpegOutputProof::Verdict> FFmpegOutputProof::check(FFmpegRunner& runner, QString path,
                                                                 FFmpegOutputExpectation expectation) {
    const QFileInfo file(path);
    // A missing file and a zero-byte file are both reported as Empty, before any probe runs.
    if (!file.exists() || file.size() <= 0) {
        co_return flawed(FFmpegOutputResult::Fault::Empty, QStringLiteral("the output is empty"));
    }
    std::optional<MediaProbe> probe;
    QString probeError;
    try {
        probe = co_await runner.probe(path);
    } catch (...) {
        // A throwing probe leaves the probe absent, which gives the Unreadable verdict below with
        // the exception's text in its reason.
        probeError = describeCurrentException();
    }
    if (!probe) {
        co_return flawed(FFmpegOutputResult::Fault::Unreadable,
                         QStringLiteral("the output cannot be read (") + probeError + u')');
    }
    if (expectation.video && !probe->hasVideo()) {
        co_return flawed(FFmpegOutputResult::Fault::WrongStreams,
                         QStringLiteral("the output has no video stream"), probe);
    }
    if (expectation.audio && !probe->hasAudio()) {
        co_return flawed(FFmpegOutputResult::Fault::WrongStreams,
                         QStringLiteral("the output has no audio stream"), probe);
    }
    // A probe without a positive duration fails even when no length was asked for.
    if (probe->durationMs <= 0) {
        co_return flawed(FFmpegOutputResult::Fault::WrongLength, QStringLiteral("the output has no duration"),
                         probe);
    }
    // The tolerance grows with the wanted length: the larger of the fixed milliseconds and the
    // ratio share. With 500 ms and 0.01, 30 s allows 500 ms and 120 s allows 1200 ms.
    const auto toleranceFor = [&expectation](qint64 durationMs) {
        return std::max(expectation.toleranceMs,
                        static_cast<qint64>(static_cast<double>(durationMs) * expectation.toleranceRatio));
    };
    // Whether a length is too far from the wanted one: in either direction, or only short of it.
    const auto wrongLength = [&expectation, &toleranceFor](qint64 lasts, qint64 wanted) {
        // With onlyShortfallFails a longer output gives a negative offset and never fails: for
        // wanted 10000 and lasts 12000, off is -2000.
        const qint64 off = expectation.onlyShortfallFails ? wanted - lasts : std::llabs(lasts - wanted);
        return off > toleranceFor(wanted);
    };
    for (const FFmpegStreamLength& wanted : expectation.streamLengths) {
        const std::optional<MediaStreamInfo> stream = probe->firstStream(wanted.kind);
        const bool video = wanted.kind == MediaStreamKind::Video;
        if (!stream) {
            co_return flawed(FFmpegOutputResult::Fault::WrongStreams,
                             video ? QStringLiteral("the output has no video stream")
                                   : QStringLiteral("the output has no audio stream"),
                             probe);
        }
        // A wanted length of 0, or a stream whose probe gives no length, skips only the length
        // check; the stream must still exist.
        if (wanted.durationMs > 0 && stream->durationMs > 0 &&
            wrongLength(stream->durationMs, wanted.durationMs)) {
            co_return flawed(FFmpegOutputResult::Fault::WrongLength,
                             QStringLiteral("the output's %1 lasts %2 instead of %3")
                                 .arg(video ? QStringLiteral("video") : QStringLiteral("sound"),
                                      secondsText(stream->durationMs), secondsText(wanted.durationMs)),
                             probe);
        }
    }
    if (expectation.largestHoleMs > 0) {
        for (const MediaStreamInfo& stream : probe->streams) {
            const bool video = stream.kind == MediaStreamKind::Video;
            // Streams of other kinds are never checked for holes.
            if (!video && stream.kind != MediaStreamKind::Audio) {
                continue;
            }
            // A picture may hold still (it has no packets then, and lacks nothing), but no
            // longer than it is allowed to; the sound beside it says nothing of the picture.
            const qint64 largest = video ? std::max(expectation.largestHoleMs, expectation.largestStillMs)
                                         : expectation.largestHoleMs;
            // A step is a hole only if it exceeds the allowed size and is more than ten times the
            // usual step. With a typical step of 40 ms, a largest step of 3000 ms and 2000 ms
            // allowed, 3000 beats both 2000 and 400.
            const bool hole =
                stream.largestStepMs > largest && stream.largestStepMs > 10 * stream.typicalStepMs;
            if (hole) {
                // Parts of the input never arrived (a read that timed out, say): the input gap
                // no line of the log told.
                co_return flawed(
                    FFmpegOutputResult::Fault::InputGap,
                    QStringLiteral("the input could not be read whole (the output's %1 skips %2 at %3)")
                        .arg(stream.kind == MediaStreamKind::Video ? QStringLiteral("video")
                                                                   : QStringLiteral("sound"),
                             secondsText(stream.largestStepMs), secondsText(stream.largestStepAtMs)),
                    probe);
            }
        }
    }
    if (!expectation.pictureStartsMs.isEmpty()) {
        // Without a video stream this check is skipped; stream presence was already judged above.
        if (const std::optional<MediaStreamInfo> video = probe->firstVideo()) {
            const QList<qint64>& starts = expectation.pictureStartsMs;
            const qint64 slack = expectation.pictureStartSlackMs;
            for (const MediaStreamInfo::Step& step : video->longSteps) {
                // The first part that begins past the step's start, with the slack.
                const auto next = std::upper_bound(starts.begin(), starts.end(), step.fromMs + slack);
                // A long step fails when a part start lies inside it by more than the slack at
                // both ends. For a step of 10000 to 16000, slack 500 and starts {0, 12000}: the
                // search past 10500 finds 12000, which is below 15500.
                if (next != starts.end() && *next < step.toMs - slack) {
                    co_return flawed(
                        FFmpegOutputResult::Fault::InputGap,
                        QStringLiteral("the input could not be read whole (the output's video has no picture "
                                       "of the part at %1: it skips %2 at %3)")
                            .arg(secondsText(*next), secondsText(step.toMs - step.fromMs),
                                 secondsText(step.fromMs)),
                        probe);
                }
            }
        }
    }
    // An expected length of 0 skips the overall check; this check runs only after every stream and
    // hole check has passed.
    if (expectation.durationMs > 0) {
        // A Matroska file cut off on the disk still claims its whole length in its header.
        const qint64 lasts =
            probe->contentEndMs > 0 ? std::min(probe->durationMs, probe->contentEndMs) : probe->durationMs;
        if (wrongLength(lasts, expectation.durationMs)) {
            co_return flawed(FFmpegOutputResult::Fault::WrongLength,
                             QStringLiteral("the output lasts %1 instead of %2")
                                 .arg(secondsText(lasts), secondsText(expectation.durationMs)),
                             probe);
        }
    }
    Verdict verdict;
    // Reached only when every check above passed; fault stays None.
    verdict.proven = true;
    verdict.probe = std::move(probe);
    co_return verdict;
}
