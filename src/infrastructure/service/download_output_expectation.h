#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "infrastructure/service/download_processing_command.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/ffmpeg/media_probe.h"

// What a download's saved file must hold before it counts as done.
//
// A probed input decides the streams (an MP3 always needs audio) and the length: a stream copy
// must keep it within max(1.5 s, 1 %), since it only moves packets; a re-encode within the
// usual max(1.5 s, 5 %). An input that could not be probed still asks for the streams the
// saved file's format needs (video for a video format, audio for an audio one) and, when the
// link gives a length, that length.
FFmpegOutputExpectation downloadOutputExpectation(DownloadProcessingCommand::Kind kind,
                                                  const QString& savePath,
                                                  const std::optional<MediaProbe>& source,
                                                  qint64 linkDurationMs);

// Reads a download's input (a fetched file, a playlist link) for its expectation; nothing when
// it cannot be read (logged), and the expectation goes by the format and the link. A local
// input that FFmpeg reads with more protocols (a playlist's copy naming web links) is read
// with the same `protocolWhitelist`.
QCoro::Task<std::optional<MediaProbe>> probeDownloadInput(QString input, QString protocolWhitelist = {});
