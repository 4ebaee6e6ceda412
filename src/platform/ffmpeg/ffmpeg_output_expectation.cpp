/*
 * Works out what an edit's output must hold from a probe of its input and the edit's shape. The
 * coroutine probes first and turns any exception into an absent probe, then hands off to the
 * synchronous overload. That overload sets the streams, the length and a fixed tolerance.
 */
#include "platform/ffmpeg/ffmpeg_output_expectation.h"

#include <algorithm>

#include "platform/core/app_exception.h"
#include "platform/ffmpeg/ffmpeg_runner.h"
#include "platform/logging/logger.h"

QCoro::Task<std::optional<MediaProbe>> probeEditInput(FFmpegRunner& runner, QString input) {
    std::optional<MediaProbe> source;
    try {
        auto probing = runner.probe(input);
        source = co_await std::move(probing);
    } catch (...) {
        Logger::debug(QStringLiteral("🎞️ [Export] Input not probed: ") + describeCurrentException());
    }
    co_return source;
}

QCoro::Task<FFmpegOutputExpectation> expectEditOutput(FFmpegRunner& runner, QString input,
                                                      FFmpegEditShape shape) {
    auto probing = probeEditInput(runner, input);
    const std::optional<MediaProbe> source = co_await std::move(probing);
    co_return expectEditOutput(source, shape);
}

FFmpegOutputExpectation expectEditOutput(const std::optional<MediaProbe>& source,
                                         const FFmpegEditShape& shape) {
    FFmpegOutputExpectation expectation;
    // The input is known to the millisecond here (a download's link length is not): half a
    // second covers packet and frame boundaries of a cut.
    expectation.toleranceMs = 500;
    expectation.video = shape.video;
    // An audio output always expects audio. A video expects audio only when it is kept and the
    // probe shows some, so an unprobed input expects none.
    expectation.audio = shape.video ? shape.keepAudio && source && source->hasAudio() : true;
    const qint64 inputMs = source && source->durationMs > 0 ? source->durationMs : shape.knownDurationMs;
    if (shape.startMs && shape.endMs) {
        const qint64 start = std::max<qint64>(0, *shape.startMs);
        // The end is cut at a known input length: a trim of 5000 to 20000 on a 12000 ms input
        // expects 7000 ms.
        const qint64 end = inputMs > 0 ? std::min(*shape.endMs, inputMs) : *shape.endMs;
        expectation.durationMs = std::max<qint64>(0, end - start);
    } else {
        expectation.durationMs = inputMs;
    }
    return expectation;
}
