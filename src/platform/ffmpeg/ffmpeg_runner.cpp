/*
 * Chooses the process-wide runner and wraps start() with an await of the session's queued
 * completion.
 */
#include "platform/ffmpeg/ffmpeg_runner.h"

#include "platform/ffmpeg/ffmpeg_session_manager.h"

namespace {
std::shared_ptr<FFmpegRunner>& current() {
    static std::shared_ptr<FFmpegRunner> runner;
    return runner;
}
}  // namespace

QCoro::Task<FFmpegSessionResult> FFmpegRunner::execute(QStringList arguments,
                                                       FFmpegStatisticsCallback onStatistics) {
    auto session = start(arguments, std::move(onStatistics));
    co_return co_await session->completion();
}

FFmpegRunner& FFmpegRunner::instance() {
    auto& runner = current();
    // An empty pointer, including after setInstance(nullptr), falls back to the session manager
    // singleton, created on first use.
    return runner ? *runner : FFmpegSessionManager::instance();
}

void FFmpegRunner::setInstance(std::shared_ptr<FFmpegRunner> runner) {
    current() = std::move(runner);
}
