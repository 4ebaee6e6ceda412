/*
 * Builds FFmpeg argument lists for the gallery's convert, compress, remove-audio, trim and
 * watermark tools and runs each one as a staged session that yields a new file. Each public run
 * first probes the input through readInput, may write an ffmetadata file for an Ogg source's cover
 * comments, builds its arguments from the static helpers, then hands them to runExportArgs. That
 * function claims an output name, appends the staging path, runs the session and commits the file
 * only when it passes its expectation. RunState is shared by the exporter and the running
 * coroutine: `reading` marks the probe phase and `session` the FFmpeg phase, and cancel() checks
 * them in that order. Every failure reaches the caller as a GalleryMediaExportException whose
 * message is meant for the user.
 */
#include "features/gallery/data/gallery_media_exporter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "infrastructure/shared/media/video_format_table.h"
#include "l10n/app_localizations.h"
#include "platform/core/app_exception.h"
#include "platform/ffmpeg/audio_encoder_limits.h"
#include "platform/ffmpeg/ffmpeg_output_expectation.h"
#include "platform/ffmpeg/ffmpeg_runner.h"
#include "platform/ffmpeg/ffmpeg_session.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/ffmpeg/media_probe.h"
#include "platform/ffmpeg/ogg_comments.h"
#include "platform/files/output_name_claim.h"
#include "platform/files/work_file_locks.h"
#include "platform/logging/logger.h"
#include "platform/paths/app_paths.h"

// Public so that callers can compare a failure's message against these; the canceled message
// always comes with the exception's canceled flag set.
const QString GalleryMediaExporter::kEmptyOutputMessage =
    QStringLiteral("Export finished, but output file is empty.");
const QString GalleryMediaExporter::kCanceledMessage = QStringLiteral("Export canceled.");
const QString GalleryMediaExporter::kFailedMessage = QStringLiteral("Failed to export media.");

namespace {
// failureMessage chooses between these two by the run's kind when the output is unreadable or
// lacks the expected stream.
const QString kNoVideoMessage = QStringLiteral("Export finished, but the output holds no video.");
const QString kNoAudioMessage = QStringLiteral("Export finished, but the output holds no audio.");

// Appends the kilo suffix FFmpeg reads in a bit rate: "152" becomes "152k".
QString kText(const QString& value) {
    return value + QLatin1Char('k');
}
}  // namespace

// Indexes by the enumerator's value, so the array must follow the enum's declaration order; center
// (4) gives "GalleryWatermarkPosition.center".
QString galleryWatermarkPositionText(GalleryWatermarkPosition position) {
    static const char* const names[] = {"topLeft",     "topCenter",  "topRight",     "centerLeft", "center",
                                        "centerRight", "bottomLeft", "bottomCenter", "bottomRight"};
    return QStringLiteral("GalleryWatermarkPosition.") + QLatin1String(names[static_cast<int>(position)]);
}

// Delegates with an empty Environment; the other constructor then fills in both hooks.
GalleryMediaExporter::GalleryMediaExporter(FFmpegRunner& runner)
    : GalleryMediaExporter(runner, Environment{}) {}

GalleryMediaExporter::GalleryMediaExporter(FFmpegRunner& runner, Environment environment)
    : m_runner(runner), m_environment(std::move(environment)), m_state(std::make_shared<RunState>()) {
    // Each hook is filled only when it is empty, so a caller can replace either one alone.
    if (!m_environment.temporaryDir) {
        m_environment.temporaryDir = [] { return AppPaths::temporaryDir(); };
    }
    if (!m_environment.nowMs) {
        m_environment.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    }
}

GalleryMediaExporter::~GalleryMediaExporter() = default;

// Both tables are function-local statics built on the first call, so the returned reference stays
// valid for the life of the program. AAC and M4A share ".m4a", so reading a path back through
// detectCurrentFormat gives "AAC", the first matching row.
const GalleryMediaExporter::FormatTable& GalleryMediaExporter::formats(GalleryMediaKind kind) {
    // The video editor's table: one list of video formats for both.
    static const FormatTable video = VideoFormatTable::formats();
    static const FormatTable audio = {
        {QStringLiteral("MP3"), QStringLiteral(".mp3")}, {QStringLiteral("WAV"), QStringLiteral(".wav")},
        {QStringLiteral("AAC"), QStringLiteral(".m4a")}, {QStringLiteral("M4A"), QStringLiteral(".m4a")},
        {QStringLiteral("OGG"), QStringLiteral(".ogg")}, {QStringLiteral("FLAC"), QStringLiteral(".flac")},
    };
    return kind == GalleryMediaKind::video ? video : audio;
}

// A linear scan by key. An unknown key gives an empty string, which exportMedia rejects as an
// unsupported format.
QString GalleryMediaExporter::extensionFor(GalleryMediaKind kind, const QString& format) {
    for (const auto& [key, extension] : formats(kind)) {
        if (key == format) {
            return extension;
        }
    }
    return QString();
}

QString GalleryMediaExporter::detectCurrentFormat(const QString& path, GalleryMediaKind kind) {
    // The extension keeps its dot and is lower-cased, so "clip.MOV" gives ".mov". A dot inside a
    // folder name, as in "a.b/file", gives ".b/file", which no audio row matches, so the default
    // applies.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : path.mid(dot).toLower();
    for (const auto& [key, tableExtension] : formats(kind)) {
        if (tableExtension == extension) {
            return key;
        }
    }
    return kind == GalleryMediaKind::video ? QStringLiteral("MP4") : QStringLiteral("MP3");
}

// Returns the interpolated value as decimal text, ready to go into an argument list.
QString GalleryMediaExporter::lerpInt(int a, int b, double level) {
    return QString::number(VideoFormatTable::lerp(a, b, level));
}

// Truncates to whole milliseconds before formatting: 1,500,999 µs becomes 1500 ms.
QString GalleryMediaExporter::formatFfmpegDuration(std::chrono::microseconds duration) {
    return ffmpegTimeText(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count(), 2);
}

QStringList GalleryMediaExporter::videoArgs(const QString& format, double level) {
    return VideoFormatTable::videoCodecArgs(format, level);
}

QStringList GalleryMediaExporter::videoAudioArgs(const QString& format, double level) {
    return VideoFormatTable::audioCodecArgs(format, level);
}

// Stream-copies the video without re-encoding, so no level applies here. The muxer follows the
// format key, and any key not listed, MP4 included, falls through to mp4 with faststart, which
// places the index at the front of the file.
QStringList GalleryMediaExporter::videoCopyArgs(const QString& format) {
    if (format == QLatin1String("AVI")) {
        return {"-c:v", "copy", "-f", "avi"};
    }
    if (format == QLatin1String("MOV")) {
        return {"-c:v", "copy", "-movflags", "+faststart", "-f", "mov"};
    }
    if (format == QLatin1String("FLV")) {
        return {"-c:v", "copy", "-f", "flv"};
    }
    if (format == QLatin1String("3GP")) {
        return {"-c:v", "copy", "-f", "3gp"};
    }
    if (format == QLatin1String("WEBM")) {
        return {"-c:v", "copy", "-f", "webm"};
    }
    if (format == QLatin1String("MKV")) {
        return {"-c:v", "copy", "-f", "matroska"};
    }
    return {"-c:v", "copy", "-movflags", "+faststart", "-f", "mp4"};
}

// Fixed-quality conversion. AAC, M4A and any other unlisted key become AAC in the "ipod" muxer,
// which writes the .m4a container.
QStringList GalleryMediaExporter::convertedAudioArgs(const QString& format) {
    if (format == QLatin1String("MP3")) {
        return {"-acodec", "libmp3lame", "-ab", "320k", "-f", "mp3"};
    }
    if (format == QLatin1String("WAV")) {
        return {"-acodec", "pcm_s16le", "-f", "wav"};
    }
    if (format == QLatin1String("OGG")) {
        return {"-acodec", "libvorbis", "-ab", "192k", "-f", "ogg"};
    }
    if (format == QLatin1String("FLAC")) {
        return {"-acodec", "flac", "-f", "flac"};
    }
    return {"-acodec", "aac", "-ab", "256k", "-f", "ipod"};
}

// Every compressed variant is mixed down to mono, and each figure moves linearly from its level-0
// value to its level-1 value. MP3 at level 0.5 gives 256 + (48 − 256) × 0.5 = 152, so "-b:a 152k".
// WAV has no bit rate to lower, so it lowers the sample rate instead; FLAC raises its compression
// level from 5 to 12 and also lowers the rate.
QStringList GalleryMediaExporter::compressedAudioArgs(const QString& format, double level) {
    if (format == QLatin1String("MP3")) {
        return {"-acodec", "libmp3lame", "-b:a", kText(lerpInt(256, 48, level)), "-ac", "1", "-f", "mp3"};
    }
    if (format == QLatin1String("OGG")) {
        return {"-acodec", "libvorbis", "-b:a", kText(lerpInt(192, 48, level)), "-ac", "1", "-f", "ogg"};
    }
    if (format == QLatin1String("WAV")) {
        return {"-acodec", "pcm_s16le", "-ar", lerpInt(44100, 16000, level), "-ac", "1", "-f", "wav"};
    }
    if (format == QLatin1String("FLAC")) {
        return {"-acodec",
                "flac",
                "-compression_level",
                lerpInt(5, 12, level),
                "-ar",
                lerpInt(44100, 22050, level),
                "-ac",
                "1",
                "-f",
                "flac"};
    }
    // AAC, M4A and any other key: AAC in the ipod muxer, falling from 256k to 56k.
    return {"-acodec", "aac", "-b:a", kText(lerpInt(256, 56, level)), "-ac", "1", "-f", "ipod"};
}

// W and H are the main video's size and w and h the overlay's, both evaluated by the overlay
// filter. On 1920×1080 with a 200×100 overlay, bottomRight gives x = 1920−200−40 = 1680 and y =
// 1080−100−40 = 940.
std::pair<QString, QString> GalleryMediaExporter::watermarkOverlayXY(GalleryWatermarkPosition position) {
    const QString nearX = QStringLiteral("40");
    const QString midX = QStringLiteral("(W-w)/2");
    const QString farX = QStringLiteral("W-w-40");
    const QString nearY = QStringLiteral("40");
    const QString midY = QStringLiteral("(H-h)/2");
    const QString farY = QStringLiteral("H-h-40");
    switch (position) {
        case GalleryWatermarkPosition::topLeft:
            return {nearX, nearY};
        case GalleryWatermarkPosition::topCenter:
            return {midX, nearY};
        case GalleryWatermarkPosition::topRight:
            return {farX, nearY};
        case GalleryWatermarkPosition::centerLeft:
            return {nearX, midY};
        case GalleryWatermarkPosition::center:
            return {midX, midY};
        case GalleryWatermarkPosition::centerRight:
            return {farX, midY};
        case GalleryWatermarkPosition::bottomLeft:
            return {nearX, farY};
        case GalleryWatermarkPosition::bottomCenter:
            return {midX, farY};
        case GalleryWatermarkPosition::bottomRight:
            return {farX, farY};
    }
    // Reached only with a value outside the enumerators; it falls back to bottom-right.
    return {farX, farY};
}

QString GalleryMediaExporter::watermarkFilter(GalleryWatermarkPosition position) {
    const auto [x, y] = watermarkOverlayXY(position);
    // The overlay input (input 1) is turned into rgba so that its alpha blends, is placed over
    // input 0, and the result becomes yuv420p under the [vout] label that watermarkArguments maps.
    return QStringLiteral("[1:v]format=rgba[wm];") + QStringLiteral("[0:v]") +
           QStringLiteral("[wm]overlay=x='") + x + QStringLiteral("':y='") + y +
           QStringLiteral("':format=auto,format=yuv420p[vout]");
}

// Takes the token after the first "-f": {"-acodec","flac","-f","flac"} gives "flac". A trailing
// "-f" with nothing after it gives an empty string.
QString GalleryMediaExporter::muxerOf(const QStringList& codec) {
    const qsizetype formatAt = codec.indexOf(QStringLiteral("-f"));
    return formatAt >= 0 && formatAt + 1 < codec.size() ? codec.at(formatAt + 1) : QString();
}

QStringList GalleryMediaExporter::audioOutputArgs(QStringList codec, const std::optional<MediaProbe>& source,
                                                  const GalleryAudioOutputOptions& options) {
    // Without a probe nothing can be fitted: the video streams are dropped and the codec list goes
    // out as built.
    if (!source) {
        return QStringList{"-vn"} + codec;
    }
    const QString muxer = muxerOf(codec);
    // The muxer is read before fitting and the fitted list is the one the compression step
    // adjusts, so the bit-rate cap works on the codec and rate actually chosen.
    codec = AudioEncoderLimits::fitToSource(
        codec, *source, muxer,
        options.compress ? AudioEncoderLimits::Fit::compress : AudioEncoderLimits::Fit::convert,
        options.keepCodec);
    if (options.compress) {
        // The level's figure lies above most files' own rate: the source's decides.
        codec = AudioEncoderLimits::fitCompressionBitRate(codec, *source, options.level);
    }
    codec += OggComments::tagArguments(source, muxer);
    QStringList arguments;
    if (!options.coverMetadataPath.isEmpty()) {
        // Input 1, right after the source.
        arguments << OggComments::inputArguments(options.coverMetadataPath);
        codec += OggComments::outputArguments();
    }
    // Keeps each attached picture the muxer can hold, by its stream index in the source: a picture
    // at index 2 becomes "-map 0:2".
    QStringList pictures;
    for (const MediaStreamInfo& picture : source->attachedPictures()) {
        if (AudioEncoderLimits::keepsCoverPicture(muxer, picture.codecName)) {
            pictures << "-map" << QStringLiteral("0:%1").arg(picture.index);
        }
    }
    // With no picture kept there are no explicit maps, so FFmpeg's default stream choice applies
    // and "-vn" drops any video.
    if (pictures.isEmpty()) {
        return arguments + QStringList{"-vn"} + codec;
    }
    // Once any "-map" is given FFmpeg adds nothing else on its own, so the first audio stream is
    // mapped explicitly. The pictures are stream-copied and marked attached_pic so that they are
    // carried as cover art.
    return arguments + QStringList{"-map", "0:a:0"} + pictures + codec +
           QStringList{"-c:v", "copy", "-disposition:v", "attached_pic"};
}

QCoro::Task<WorkFileGuard> GalleryMediaExporter::coverMetadataFor(QString inputPath,
                                                                  std::optional<MediaProbe> source,
                                                                  QStringList codec, QString folder) {
    // Only the muxer matters here. convertedAudioArgs and compressedAudioArgs name the same "-f"
    // for each key, so callers may pass the converted list even when compressing.
    if (!OggComments::needed(source, muxerOf(codec))) {
        co_return WorkFileGuard();
    }
    auto writing = OggComments::writeFor(inputPath, folder);
    co_return co_await std::move(writing);
}

QStringList GalleryMediaExporter::fittedVideoAudioArgs(const QString& format, double level,
                                                       const std::optional<MediaProbe>& source) {
    // Fitted to the rate and channel count of the first audio stream only when the probe has one;
    // otherwise the table's list is returned unchanged.
    QStringList codec = videoAudioArgs(format, level);
    if (source) {
        if (const auto audio = source->firstStream(MediaStreamKind::Audio)) {
            codec = AudioEncoderLimits::fitCodecArguments(codec, audio->sampleRate, audio->channels);
        }
    }
    return codec;
}

QStringList GalleryMediaExporter::exportArguments(const QString& inputPath, GalleryMediaKind kind,
                                                  const QString& format, double level, bool compress,
                                                  bool removeAudio, const std::optional<MediaProbe>& source,
                                                  const QString& coverMetadataPath) {
    // The level counts only when compressing and is clamped there: 1.7 becomes 1.0 and −0.2
    // becomes 0.0. A plain conversion always encodes at 0.
    const double used = compress ? std::clamp(level, 0.0, 1.0) : 0.0;
    // "-y" lets FFmpeg overwrite. The output path is not part of this list: runExportArgs appends
    // it last.
    QStringList arguments{"-y", "-i", inputPath};
    if (kind == GalleryMediaKind::audio) {
        GalleryAudioOutputOptions options;
        options.compress = compress;
        options.level = used;
        // "M4A" names the container alone, so an ALAC source stays ALAC; "AAC" names the codec.
        options.keepCodec = format == QLatin1String("M4A");
        options.coverMetadataPath = coverMetadataPath;
        arguments << audioOutputArgs(
            compress ? compressedAudioArgs(format, used) : convertedAudioArgs(format), source, options);
        return arguments;
    }
    // Copies the first video stream without re-encoding and drops the audio. "make_zero" shifts
    // the timestamps so the output starts at zero.
    if (removeAudio) {
        arguments << "-map"
                  << "0:v:0" << videoCopyArgs(format) << "-an"
                  << "-avoid_negative_ts"
                  << "make_zero";
        return arguments;
    }
    // Re-encodes the first video stream. "0:a?" maps the audio when there is any and maps nothing,
    // without failing, when there is none. "-shortest" ends the output with its shorter stream.
    arguments << "-map"
              << "0:v:0"
              << "-pix_fmt"
              << "yuv420p" << videoArgs(format, used) << "-map"
              << "0:a?" << fittedVideoAudioArgs(format, used, source) << "-avoid_negative_ts"
              << "make_zero"
              << "-shortest";
    return arguments;
}

QStringList GalleryMediaExporter::trimArguments(const QString& inputPath, GalleryMediaKind kind,
                                                std::chrono::microseconds start,
                                                std::chrono::microseconds end,
                                                const std::optional<MediaProbe>& source,
                                                const QString& coverMetadataPath) {
    // A trim keeps the input's own format, detected from its extension.
    const QString format = detectCurrentFormat(inputPath, kind);
    // Placed before "-i", "-ss" seeks in the input and "-t" is a length measured from that point:
    // start 2 s and end 5.5 s give a "-t" of 3.5 s.
    QStringList arguments{
        "-y", "-ss", formatFfmpegDuration(start), "-t", formatFfmpegDuration(end - start), "-i", inputPath};
    if (kind == GalleryMediaKind::video) {
        arguments << "-map"
                  << "0:v:0"
                  << "-pix_fmt"
                  << "yuv420p" << videoArgs(format, 0) << "-map"
                  << "0:a?" << fittedVideoAudioArgs(format, 0, source) << "-avoid_negative_ts"
                  << "make_zero"
                  << "-shortest";
    } else {
        GalleryAudioOutputOptions options;
        // A trim is never a compression; keepCodec leaves the source's codec where the container
        // allows it.
        options.keepCodec = true;
        options.coverMetadataPath = coverMetadataPath;
        arguments << audioOutputArgs(convertedAudioArgs(format), source, options);
    }
    return arguments;
}

QStringList GalleryMediaExporter::watermarkArguments(const QString& inputPath, const QString& overlayPath,
                                                     GalleryWatermarkPosition position,
                                                     const std::optional<MediaProbe>& source) {
    const QString format = detectCurrentFormat(inputPath, GalleryMediaKind::video);
    // Two inputs: the video and the overlay image. The filter's [vout] carries the picture and the
    // audio is optional.
    QStringList arguments{
        "-y",   "-i",     inputPath, "-i",  overlayPath, "-filter_complex", watermarkFilter(position),
        "-map", "[vout]", "-map",    "0:a?"};
    // No "-pix_fmt" here, because the filter graph already ends in yuv420p.
    arguments << videoArgs(format, 0) << fittedVideoAudioArgs(format, 0, source) << "-avoid_negative_ts"
              << "make_zero"
              << "-shortest";
    return arguments;
}

void GalleryMediaExporter::requireVideo(const std::optional<MediaProbe>& source) {
    // Throws only when a probe exists and shows audio without video. A missing probe, or one with
    // neither stream, passes through to FFmpeg.
    if (source && !source->hasVideo() && source->hasAudio()) {
        throw GalleryMediaExportException(AppLocalizations::of().mediaAudioOnlyNoVideo());
    }
}

bool GalleryMediaExporter::isRunning() const {
    // True from the start of the probe, and again from the session's start until runExportArgs
    // resets it on success or failure.
    return m_state->session != nullptr || m_state->reading;
}

QCoro::Task<std::optional<MediaProbe>> GalleryMediaExporter::readInput(FFmpegRunner& runner,
                                                                       std::shared_ptr<RunState> state,
                                                                       QString inputPath) {
    // Clears any earlier flag so that a cancel aimed at a previous probe cannot end this run.
    state->reading = true;
    state->cancelledEarly = false;
    auto probing = probeEditInput(runner, inputPath);
    const std::optional<MediaProbe> source = co_await std::move(probing);
    state->reading = false;
    // A cancel that arrived during the probe ends the run here with the canceled flag set, before
    // FFmpeg starts.
    if (state->cancelledEarly) {
        state->cancelledEarly = false;
        throw GalleryMediaExportException(kCanceledMessage, true);
    }
    co_return source;
}

QCoro::Task<QString> GalleryMediaExporter::exportMedia(QString inputPath, GalleryMediaKind kind,
                                                       QString format, double level, bool compress,
                                                       bool removeAudio) {
    const QString extension = extensionFor(kind, format);
    // Checked before the input is read, so an unknown key fails without a probe.
    if (extension.isEmpty()) {
        throw AppException(QStringLiteral("Unsupported format: ") + format);
    }
    // Precedence: removing audio wins over compressing, and compressing wins over converting.
    const QString tag = removeAudio ? QStringLiteral("no_audio")
                        : compress  ? QStringLiteral("compressed")
                                    : QStringLiteral("converted");
    // Read once: the command and the proof of its output go by the same streams.
    auto probing = readInput(m_runner, m_state, inputPath);
    const std::optional<MediaProbe> source = co_await std::move(probing);
    // Unlike trim, these tools reject an audio-only file handed to them as video.
    if (kind == GalleryMediaKind::video) {
        requireVideo(source);
    }
    WorkFileGuard coverMetadata;
    if (kind == GalleryMediaKind::audio) {
        auto writing =
            coverMetadataFor(inputPath, source, convertedAudioArgs(format), m_environment.temporaryDir());
        coverMetadata = co_await std::move(writing);
    }
    QStringList arguments =
        exportArguments(inputPath, kind, format, level, compress, removeAudio, source, coverMetadata.path());
    // Tells expectEditOutput which streams the output must hold; a removed-audio output is not
    // required to carry sound.
    FFmpegEditShape shape;
    shape.video = kind == GalleryMediaKind::video;
    shape.keepAudio = !removeAudio;
    // A compression must come out smaller than what it was given.
    const qint64 smallerThan = compress ? QFileInfo(inputPath).size() : 0;
    auto running = runExportArgs(m_runner, m_environment, m_state, std::move(arguments), extension, tag, kind,
                                 expectEditOutput(source, shape), smallerThan);
    co_return co_await std::move(running);
}

QCoro::Task<QString> GalleryMediaExporter::trim(QString inputPath, GalleryMediaKind kind,
                                                std::chrono::microseconds start,
                                                std::chrono::microseconds end) {
    auto probing = readInput(m_runner, m_state, inputPath);
    const std::optional<MediaProbe> source = co_await std::move(probing);
    // The kind changes before the format is detected: a ".webm" read as audio matches no audio
    // row, so it becomes "MP3" with ".mp3" and libmp3lame.
    if (kind == GalleryMediaKind::video && source && !source->hasVideo() && source->hasAudio()) {
        // Sound alone under a video's name (an Opus-only .webm): trimmed as the audio it is.
        kind = GalleryMediaKind::audio;
    }
    const QString format = detectCurrentFormat(inputPath, kind);
    const QString extension = extensionFor(kind, format);
    WorkFileGuard coverMetadata;
    if (kind == GalleryMediaKind::audio) {
        auto writing =
            coverMetadataFor(inputPath, source, convertedAudioArgs(format), m_environment.temporaryDir());
        coverMetadata = co_await std::move(writing);
    }
    QStringList arguments = trimArguments(inputPath, kind, start, end, source, coverMetadata.path());
    FFmpegEditShape shape;
    shape.video = kind == GalleryMediaKind::video;
    // The kept range in milliseconds lets the expectation check the output's length against
    // start..end rather than the whole input.
    shape.startMs = std::chrono::duration_cast<std::chrono::milliseconds>(start).count();
    shape.endMs = std::chrono::duration_cast<std::chrono::milliseconds>(end).count();
    auto running = runExportArgs(m_runner, m_environment, m_state, std::move(arguments), extension,
                                 QStringLiteral("trimmed"), kind, expectEditOutput(source, shape));
    co_return co_await std::move(running);
}

QCoro::Task<QString> GalleryMediaExporter::watermarkVideo(QString inputPath, QString overlayPath,
                                                          GalleryWatermarkPosition position) {
    // Taken from the path before the probe; an unknown extension falls back to the MP4 row's
    // extension.
    const QString extension =
        extensionFor(GalleryMediaKind::video, detectCurrentFormat(inputPath, GalleryMediaKind::video));
    auto probing = readInput(m_runner, m_state, inputPath);
    const std::optional<MediaProbe> source = co_await std::move(probing);
    requireVideo(source);
    QStringList arguments = watermarkArguments(inputPath, overlayPath, position, source);
    FFmpegEditShape shape;
    shape.video = true;
    co_return co_await runExportArgs(m_runner, m_environment, m_state, std::move(arguments), extension,
                                     QStringLiteral("watermarked"), GalleryMediaKind::video,
                                     expectEditOutput(source, shape));
}

QCoro::Task<> GalleryMediaExporter::cancel() {
    // A local copy keeps the session alive while its id is read, even if the run resets the state
    // meanwhile. With no session and no probe under way, nothing happens.
    const std::shared_ptr<FFmpegSession> session = m_state->session;
    if (session) {
        m_runner.cancel(session->id());
    } else if (m_state->reading) {
        m_state->cancelledEarly = true;
    }
    co_return;
}

QCoro::Task<FFmpegSessionResult> GalleryMediaExporter::runSession(FFmpegRunner& runner,
                                                                  std::shared_ptr<RunState> state,
                                                                  QStringList arguments) {
    // Stored in the shared state before awaiting, so that cancel() can find the session's id while
    // it runs.
    const std::shared_ptr<FFmpegSession> session = runner.start(arguments);
    state->session = session;
    co_return co_await session->completion();
}

QString GalleryMediaExporter::failureMessage(const FFmpegOutputResult& outcome, GalleryMediaKind kind) {
    // The checks run in a set order: no space, then an encoder refusal, then FFmpeg's own error
    // when the session failed with a staging file held, then the output's fault.
    const QStringList paths = FFmpegStagedOutput::pathsIn(outcome.session.arguments);
    if (outcome.noSpace || FFmpegStagedOutput::mentionsNoSpace(outcome.session.logs, paths)) {
        return QStringLiteral("No space left on device");
    }
    if (outcome.encoderRefused()) {
        // A limit of the chosen format, in the user's words rather than FFmpeg's.
        return AppLocalizations::of().mediaEncoderRefused();
    }
    if (outcome.fault != FFmpegOutputResult::Fault::NotHeld && !outcome.session.isSuccess()) {
        // FFmpeg's own last error line (else its last line): its whole log says too much.
        QString line = FFmpegStagedOutput::lastErrorLine(outcome.session.logs, paths);
        if (line.isEmpty()) {
            // Falls back to the last non-empty log line, trimmed; an empty log leads to
            // kFailedMessage.
            const QStringList lines = outcome.session.logs.trimmed().split(u'\n', Qt::SkipEmptyParts);
            line = lines.isEmpty() ? QString() : lines.last().trimmed();
        }
        return line.isEmpty() ? kFailedMessage : line;
    }
    const bool wantsVideo = kind == GalleryMediaKind::video;
    switch (outcome.fault) {
        case FFmpegOutputResult::Fault::Empty:
            return kEmptyOutputMessage;
        case FFmpegOutputResult::Fault::Unreadable:  // what nothing can read holds no stream either
        case FFmpegOutputResult::Fault::WrongStreams:
            return wantsVideo ? kNoVideoMessage : kNoAudioMessage;
        default:
            break;
    }
    // Any other fault is described by the result's own text.
    return outcome.failureText(QString());
}

QCoro::Task<QString> GalleryMediaExporter::runExportArgs(FFmpegRunner& runner, Environment environment,
                                                         std::shared_ptr<RunState> state,
                                                         QStringList arguments, QString extension,
                                                         QString tag, GalleryMediaKind kind,
                                                         FFmpegOutputExpectation expected,
                                                         qint64 smallerThanBytes) {
    // The parameters are taken by value so that they outlive the caller across suspensions, and
    // the shared state outlives the exporter if it is destroyed mid-run.
    try {
        const QDir folder(environment.temporaryDir());
        // A name of its own: neither another run's of this process begun in the same
        // millisecond nor one a file has (another instance's result the user has not saved yet).
        OutputNameClaim claim;
        // The staging name is the target with its extension replaced: ".../trimmed_123.mp4" gives
        // ".../trimmed_123_tmp.tmp".
        const QString target =
            claim.take(folder.path(), tag + QLatin1Char('_'), environment.nowMs(), extension);
        // Written under the work name and renamed to the output's only once it is proven.
        FFmpegStagedOutput output(target, target.chopped(extension.size()) + QStringLiteral("_tmp.tmp"),
                                  &runner);
        // A file that takes the name during the run keeps it; the output takes the next one.
        output.keepToFreeNames([&claim] { return claim.takeNext(); });
        // The output path goes last. Because ".tmp" names no format, the muxer has to come from
        // the "-f" the codec lists carry.
        arguments << output.stagingPath();
        if (!output.isStagingHeld()) {
            // FFmpeg never writes into a file another instance's sweep may have unlinked.
            throw GalleryMediaExportException(failureMessage(output.stagingNotHeld(), kind));
        }

        auto running = runSession(runner, state, arguments);
        const FFmpegSessionResult result = co_await std::move(running);
        if (result.isCancel()) {
            throw GalleryMediaExportException(kCanceledMessage, true);
        }
        // Compared on the staging file before any commit, so a larger result is never renamed to
        // the output's name.
        if (smallerThanBytes > 0 && result.isSuccess() &&
            QFileInfo(output.stagingPath()).size() >= smallerThanBytes) {
            // Nothing gained: said plainly, and no larger copy is handed on as "compressed".
            Logger::debug(
                QStringLiteral("⚠️ [GalleryExport] The compressed output is not smaller than its input"));
            throw GalleryMediaExportException(AppLocalizations::of().editorCompressionNotReduced());
        }
        // Renames the staging file to the target only when the session succeeded and the file
        // meets the expected streams and length.
        auto committing = output.commitIfGood(result, expected);
        const FFmpegOutputResult outcome = co_await std::move(committing);
        if (!outcome.isCommitted()) {
            Logger::debug(QStringLiteral("⚠️ [GalleryExport] ") + outcome.reason);
            throw GalleryMediaExportException(failureMessage(outcome, kind));
        }
        // Reset both here and in the catch, so isRunning turns false and cancel() no longer aims
        // at a finished session.
        state->session.reset();
        // Held while the staging file's hold still covers it: an unsaved result is a live
        // run's file until the flow lets it go.
        WorkFileLocks::hold(output.target());
        co_return output.target();
    } catch (...) {
        // The rethrow passes on the original exception, cancel flag and message included.
        state->session.reset();
        throw;
    }
}
