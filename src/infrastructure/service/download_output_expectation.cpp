/*
 * Works out what a download's saved file must hold, and reads the input that informs it.
 * probeDownloadInput gives a MediaProbe, or nothing when FFmpeg cannot read the input.
 * downloadOutputExpectation uses that probe with the kind, the save path and the link's length to
 * fill in the expected length, the tolerance and the streams.
 */
#include "infrastructure/service/download_output_expectation.h"

#include "infrastructure/shared/media/media_kind.h"
#include "platform/core/app_exception.h"
#include "platform/ffmpeg/ffmpeg_runner.h"
#include "platform/logging/logger.h"

namespace {
// A copy only moves packets: anything beyond a packet or two at either end is missing media
// (a 2 h copy may not lose 6 minutes behind a 5 % tolerance).
constexpr double kCopyToleranceRatio = 0.01;
}  // namespace

FFmpegOutputExpectation downloadOutputExpectation(DownloadProcessingCommand::Kind kind,
                                                  const QString& savePath,
                                                  const std::optional<MediaProbe>& source,
                                                  qint64 linkDurationMs) {
    FFmpegOutputExpectation expectation;
    // A probe that found no length (0 or less) falls back to the link's: a probe of 0 ms with a
    // link of 90000 ms expects 90000 ms.
    expectation.durationMs = source && source->durationMs > 0 ? source->durationMs : linkDurationMs;
    // The tighter ratio is used only when the length came from the probe; a copy measured against
    // the link's length keeps the expectation's default ratio.
    if (kind == DownloadProcessingCommand::Kind::copy && source && source->durationMs > 0) {
        expectation.toleranceRatio = kCopyToleranceRatio;
    }
    if (kind == DownloadProcessingCommand::Kind::mp3) {
        expectation.audio = true;
    } else if (source) {
        expectation.video = source->hasVideo();
        expectation.audio = source->hasAudio();
    } else {
        // Without a probe the save path decides: a rescale always wants video, and otherwise
        // MediaKind judges the path.
        expectation.video =
            kind == DownloadProcessingCommand::Kind::rescale || MediaKind::isVideoPath(savePath);
        expectation.audio = MediaKind::isAudioPath(savePath);
    }
    return expectation;
}

QCoro::Task<std::optional<MediaProbe>> probeDownloadInput(QString input, QString protocolWhitelist) {
    try {
        // An empty whitelist takes the runner's plain probe; otherwise the input is probed with
        // the same protocols FFmpeg will read it with.
        auto probing = protocolWhitelist.isEmpty()
                           ? FFmpegRunner::instance().probe(input)
                           : FFmpegRunner::instance().probeWithProtocols(input, protocolWhitelist);
        MediaProbe probe = co_await std::move(probing);
        co_return probe;
    } catch (...) {
        Logger::debug(QStringLiteral("📥 [Download] Input not probed: ") + describeCurrentException());
    }
    co_return std::nullopt;
}
