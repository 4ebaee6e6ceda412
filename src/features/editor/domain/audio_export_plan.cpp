/*
 * Pure planning of one audio export. A fixed format table is searched by key or extension, and
 * target derives the output format, final path and staging path. buildArguments then assembles
 * FFmpeg's argument list, fitting the codec parameters to the probed source when there is one. The
 * three size helpers all measure against trimmedShareBytes, so trimming alone never looks like
 * compression.
 */
#include "features/editor/domain/audio_export_plan.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/core/app_exception.h"
#include "platform/ffmpeg/audio_encoder_limits.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/ffmpeg/ogg_comments.h"
#include "platform/files/file_system.h"

namespace AudioExportPlan {
namespace {
// std::llround rounds halves away from zero: 2.5 gives 3, -2.5 gives -3.
qint64 roundHalfAway(double value) {
    return std::llround(value);
}

// Only the file name is searched, so dots in folder names are ignored: "Song.Live.MP3" gives
// ".mp3", and a name without a dot gives an empty string.
QString extensionOf(const QString& filePath) {
    const QString name = QFileInfo(filePath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}
}  // namespace

const QList<AudioFormat>& formats() {
    // Built once on the first call and handed out by reference afterwards.
    static const QList<AudioFormat> table{
        {QStringLiteral("MP3"), QStringLiteral(".mp3"), QStringLiteral("-acodec libmp3lame -ab 320k")},
        {QStringLiteral("WAV"), QStringLiteral(".wav"), QStringLiteral("-acodec pcm_s16le")},
        {QStringLiteral("AAC"), QStringLiteral(".m4a"), QStringLiteral("-acodec aac -ab 256k")},
        {QStringLiteral("M4A"), QStringLiteral(".m4a"), QStringLiteral("-acodec aac -ab 256k")},
        {QStringLiteral("OGG"), QStringLiteral(".ogg"), QStringLiteral("-acodec libvorbis -ab 192k")},
        {QStringLiteral("FLAC"), QStringLiteral(".flac"), QStringLiteral("-acodec flac")},
    };
    return table;
}

std::optional<AudioFormat> format(const QString& key) {
    for (const AudioFormat& f : formats()) {
        if (f.key == key) {
            return f;
        }
    }
    return std::nullopt;
}

QString detectCurrentFormat(const QString& filePath) {
    const QString extension = extensionOf(filePath);
    // Checked first because no table entry has ".aac".
    if (extension == QStringLiteral(".aac")) {
        return QStringLiteral("AAC");
    }
    // The first match wins, and AAC is listed before M4A.
    for (const AudioFormat& f : formats()) {
        if (f.extension == extension) {
            return f.key;
        }
    }
    return QStringLiteral("MP3");
}

bool isCompressionOn(double level) {
    return level > kCompressionThreshold;
}

QString buildAudioParams(const QString& formatKey, bool compress, double level) {
    if (!compress) {
        const auto entry = format(formatKey);
        return entry ? entry->params : QStringLiteral("-acodec aac -ab 256k");
    }
    // The level is clamped, so values outside 0..1 act as 0 or 1. At 0.5, MP3 is 256−104 = 152k,
    // OGG 192−72 = 120k, WAV 44100−14050 = 30050 Hz.
    const double v = std::clamp(level, 0.0, 1.0);
    if (formatKey == QStringLiteral("MP3")) {
        return QStringLiteral("-acodec libmp3lame -b:a %1k -ac 1").arg(roundHalfAway(256 - 208 * v));
    }
    if (formatKey == QStringLiteral("OGG")) {
        return QStringLiteral("-acodec libvorbis -b:a %1k -ac 1").arg(roundHalfAway(192 - 144 * v));
    }
    if (formatKey == QStringLiteral("WAV")) {
        return QStringLiteral("-acodec pcm_s16le -ar %1 -ac 1").arg(roundHalfAway(44100 - 28100 * v));
    }
    if (formatKey == QStringLiteral("FLAC")) {
        // At level 0.5: compression 5+3.5 = 8.5, rounded to 9, and 44100−11025 = 33075 Hz.
        return QStringLiteral("-acodec flac -compression_level %1 -ar %2 -ac 1")
            .arg(roundHalfAway(5 + 7 * v))
            .arg(roundHalfAway(44100 - 22050 * v));
    }
    // Every other key, AAC and M4A included: 256k at level 0 down to 56k at level 1, 156k at 0.5.
    return QStringLiteral("-acodec aac -b:a %1k -ac 1").arg(roundHalfAway(256 - 200 * v));
}

QString shortestSeconds(qint64 ms) {
    const double seconds = double(ms) / 1000.0;
    char buffer[64];
    // Fixed format without a precision writes the shortest digits that read back exactly. So 3001
    // ms gives "3.001", and 65000 ms gives "65", which then gets ".0".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!text.contains(QLatin1Char('.'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

ExportTarget target(const ExportSettings& settings) {
    ExportTarget t;
    t.outputFormat = settings.selectedFormat.value_or(settings.currentFormat);
    // Reselecting the current format is not a change, so the file keeps its path.
    t.formatChange =
        settings.selectedFormat.has_value() && *settings.selectedFormat != settings.currentFormat;
    t.compress = isCompressionOn(settings.compressionLevel);
    const auto entry = format(t.outputFormat);
    if (!entry) {
        // Happens for any key missing from the table, such as an empty current format with no
        // selection.
        throw AppException(QStringLiteral("Unsupported format: ") + t.outputFormat);
    }
    t.extension = entry->extension;
    if (t.formatChange) {
        const QFileInfo input(settings.filePath);
        // A name with several dots keeps all but the last extension.
        const QString name = input.fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // A name without any dot gets the new extension appended to the whole name.
        const QString base = dot < 0 ? name : name.left(dot);
        t.finalPath = input.dir().filePath(base + t.extension);
    } else {
        t.finalPath = settings.filePath;
    }
    // Beside the final file, on its file system, so the last step is a rename; under the
    // output format's own extension, which picks FFmpeg's container (".aac" kept as "AAC"
    // is written as .m4a).
    t.workPath = FFmpegStagedOutput::stagingPathFor(t.finalPath, t.extension);
    return t;
}

ExportTarget target(const ExportSettings& settings, const std::function<bool(const QString&)>& isTaken) {
    ExportTarget t = target(settings);
    // Only a format change is checked; a null isTaken or a free name keeps the plain target.
    // Otherwise the staging path is derived again from the new name.
    if (t.formatChange && isTaken && isTaken(t.finalPath)) {
        const QFileInfo wanted(t.finalPath);
        t.finalPath = freeFilePath(wanted.path(), wanted.fileName(), isTaken);
        t.workPath = FFmpegStagedOutput::stagingPathFor(t.finalPath, t.extension);
    }
    return t;
}

QString muxerOf(const QString& formatKey) {
    if (formatKey == QStringLiteral("MP3")) {
        return QStringLiteral("mp3");
    }
    if (formatKey == QStringLiteral("OGG")) {
        return QStringLiteral("ogg");
    }
    if (formatKey == QStringLiteral("FLAC")) {
        return QStringLiteral("flac");
    }
    if (formatKey == QStringLiteral("WAV")) {
        return QStringLiteral("wav");
    }
    return QStringLiteral("ipod");
}

QStringList buildArguments(const ExportSettings& settings, const ExportTarget& t) {
    // Example: start 1500 ms and end 4000 ms give -ss 1.5 -t 2.5.
    const QString start = shortestSeconds(settings.trimStartMs);
    const QString length = shortestSeconds(settings.trimEndMs - settings.trimStartMs);
    QString params;
    // The branch order matters: a format change always encodes, then compression re-encodes the
    // same format, then same-format FLAC uses its table parameters.
    if (t.formatChange) {
        params = buildAudioParams(t.outputFormat, t.compress, settings.compressionLevel);
    } else if (t.compress) {
        params = buildAudioParams(settings.currentFormat, true, settings.compressionLevel);
    } else if (settings.currentFormat == QStringLiteral("FLAC")) {
        params = buildAudioParams(settings.currentFormat, false, 0);
    } else {
        params = QStringLiteral("-acodec copy");
    }
    // Our own parameter texts: no outside input is ever split here.
    QStringList codec = params.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<int> pictures;
    QStringList inputs;
    const QString muxer = muxerOf(t.outputFormat);
    if (settings.source) {
        // "M4A" names the container alone, so an ALAC source stays ALAC; "AAC" names the codec.
        codec = AudioEncoderLimits::fitToSource(
            codec, *settings.source, muxer,
            t.compress ? AudioEncoderLimits::Fit::compress : AudioEncoderLimits::Fit::convert,
            t.outputFormat == QStringLiteral("M4A"));
        if (t.compress) {
            // The level's figure lies above most files' own rate: the source's decides.
            codec =
                AudioEncoderLimits::fitCompressionBitRate(codec, *settings.source, settings.compressionLevel);
        }
        codec += OggComments::tagArguments(settings.source, muxer);
        if (!settings.coverMetadataPath.isEmpty() && muxer == QStringLiteral("ogg")) {
            inputs = OggComments::inputArguments(settings.coverMetadataPath);
            codec += OggComments::outputArguments();
        }
        for (const MediaStreamInfo& picture : settings.source->attachedPictures()) {
            // Stream indices come from the probe; only pictures the muxer keeps for their codec
            // are mapped.
            if (AudioEncoderLimits::keepsCoverPicture(muxer, picture.codecName)) {
                pictures << picture.index;
            }
        }
    }
    if (pictures.isEmpty()) {
        QStringList arguments{QStringLiteral("-y"), QStringLiteral("-i"), settings.filePath};
        // The ffmetadata input follows the source, so the source stays input 0 for every "0:"
        // mapping.
        arguments += inputs;
        arguments << QStringLiteral("-ss") << start << QStringLiteral("-t") << length;
        arguments += codec;
        arguments << QStringLiteral("-vn") << t.workPath;
        return arguments;
    }
    QStringList arguments{QStringLiteral("-y"), QStringLiteral("-ss"), start, QStringLiteral("-t"), length,
                          QStringLiteral("-i"), settings.filePath};
    arguments += inputs;
    // Explicit maps switch off FFmpeg's automatic stream selection, so only these streams are
    // written.
    arguments << QStringLiteral("-map") << QStringLiteral("0:a:0");
    for (int index : pictures) {
        arguments << QStringLiteral("-map") << QStringLiteral("0:%1").arg(index);
    }
    arguments += codec;
    arguments << QStringLiteral("-c:v") << QStringLiteral("copy") << QStringLiteral("-disposition:v")
              << QStringLiteral("attached_pic") << t.workPath;
    return arguments;
}

qint64 trimmedShareBytes(qint64 inputBytes, qint64 durationMs, qint64 selectedMs) {
    if (durationMs <= 0) {
        return 0;
    }
    // Example: 10,000,000 bytes over 200,000 ms with 50,000 ms kept gives 0.25, so 2,500,000
    // bytes. A selection longer than the file is capped at the whole size.
    const double fraction = std::clamp(double(selectedMs) / double(durationMs), 0.0, 1.0);
    return roundHalfAway(double(inputBytes) * fraction);
}

std::optional<qint64> estimateOutputBytes(qint64 inputBytes, qint64 durationMs, qint64 selectedMs,
                                          double level) {
    if (inputBytes < 1 || durationMs <= 0) {
        return std::nullopt;
    }
    const qint64 base = trimmedShareBytes(inputBytes, durationMs, selectedMs);
    if (!isCompressionOn(level)) {
        return base;
    }
    // The factor falls from 1 to 0.28 across the level, so the 0.22 floor only acts above about
    // 1.08. At 0.5 the factor is 0.64, and a 2,500,000-byte share is estimated at 1,600,000.
    const double factor = std::clamp(1 - 0.72 * level, 0.22, 1.0);
    return std::max<qint64>(1, roundHalfAway(double(base) * factor));
}

QString savingsLabel(qint64 inputBytes, qint64 durationMs, qint64 selectedMs, double level) {
    const auto estimate = estimateOutputBytes(inputBytes, durationMs, selectedMs, level);
    if (!estimate || inputBytes < 1) {
        return {};
    }
    const qint64 base = trimmedShareBytes(inputBytes, durationMs, selectedMs);
    if (base > 0 && *estimate < base) {
        // With those figures: 900,000 / 2,500,000 = 36 %, shown as "(-36%)". With compression off
        // the estimate equals the share, giving "(0%)".
        const qint64 percent = roundHalfAway(double(base - *estimate) / double(base) * 100);
        return QStringLiteral("(-%1%)").arg(percent);
    }
    return QStringLiteral("(0%)");
}

SuccessOutcome successOutcome(bool compressed, qint64 inputBytes, qint64 outputBytes, qint64 keptMs,
                              qint64 durationMs) {
    if (!compressed || durationMs <= 0) {
        // Uncompressed exports, or a file with no known length, report the default kind with zero
        // bytes.
        return {};
    }
    const qint64 expected = trimmedShareBytes(inputBytes, durationMs, keptMs);
    const qint64 saved = expected - outputBytes;
    // An output at or above the trimmed share counts as not reduced, and no bytes are reported.
    if (saved < 1) {
        return {SuccessKind::notReduced, 0};
    }
    return {SuccessKind::compressed, saved};
}

}  // namespace AudioExportPlan
