#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/ffmpeg/media_probe.h"

// The audio editor's formats and the arithmetic of one export: which format a file is, the
// codec parameters of a format and compression level, the FFmpeg argument list, the output
// estimate and the outcome text's figures. No I/O.
namespace AudioExportPlan {

struct AudioFormat {
    QString key;        // "MP3", "WAV", ...
    QString extension;  // with its dot
    QString params;     // codec parameters without compression
};

// In the order of the format chips. "AAC" and "M4A" are one entry under two keys.
const QList<AudioFormat>& formats();
std::optional<AudioFormat> format(const QString& key);

// The format of a file from its extension: ".aac" is "AAC", else the first format with that
// extension (".m4a" gives "AAC"), else "MP3".
QString detectCurrentFormat(const QString& filePath);

// Level above this counts as compression on.
inline constexpr double kCompressionThreshold = 0.001;
bool isCompressionOn(double level);

// The codec parameters of a format: the table's without compression ("-acodec aac -ab 256k"
// for a key without an entry); with compression, the mono parameters of the level (0..1).
QString buildAudioParams(const QString& formatKey, bool compress, double level);

// A time in seconds written in its shortest decimal form that reads back to the same value,
// always with a point and a digit after it: 0.0, 2.5, 65.0, 3.001.
QString shortestSeconds(qint64 ms);

struct ExportSettings {
    QString filePath;
    qint64 trimStartMs = 0;
    qint64 trimEndMs = 0;
    QString currentFormat;
    std::optional<QString> selectedFormat;
    double compressionLevel = 0;
    // The input as read before the run; nothing when it could not be read. An encoder is
    // handed a rate and channel count it takes, and cover pictures are kept where the output
    // holds them.
    std::optional<MediaProbe> source;
    // An ffmetadata file with an Ogg source's cover comments, for an Ogg output (OggComments);
    // empty when there is none to carry.
    QString coverMetadataPath;
};

// What a run writes where.
struct ExportTarget {
    QString outputFormat;
    bool formatChange = false;
    bool compress = false;
    QString extension;
    QString workPath;   // FFmpeg's output: the staging file beside the final path
    QString finalPath;  // the input, or its sibling under the new extension
};

// Throws AppException when the output format has no entry.
ExportTarget target(const ExportSettings& settings);
// The same, for a format change whose new name `isTaken` claims (a file that is there and is
// not the input): the first free "<base>_<n><ext>" instead, so the conversion never replaces
// a file it did not come from.
ExportTarget target(const ExportSettings& settings, const std::function<bool(const QString&)>& isTaken);

// FFmpeg's format of an output format key: "mp3", "ipod" (M4A), "ogg", "flac", "wav".
QString muxerOf(const QString& formatKey);

// The FFmpeg arguments, one element per argument (paths are never split or re-quoted):
// -y -i <input> -ss S -t D <params> -vn <work file>. The stream is copied when neither the
// format nor the level changes, except FLAC, which is re-encoded so its header carries the
// trimmed length; encoded parameters are fitted to what the encoder takes of the source (a
// compression never above its rate or channels, nor above a share of its own bit rate that
// falls with the level) and keep its lossless coding where the output holds it. An Ogg
// source's tags are mapped to another container's, and its cover comments come from the
// ffmetadata input `coverMetadataPath` into an Ogg output.
// A source with cover pictures the output can hold (MP3, M4A, FLAC) keeps them instead of
// -vn: -ss S -t D -i <input> -map 0:a:0 -map 0:<picture> <params> -c:v copy
// -disposition:v attached_pic <work file>, cut on the input side, since a cut on the output
// side drops the picture, whose one packet lies at the start.
QStringList buildArguments(const ExportSettings& settings, const ExportTarget& target);

// The output size estimate of the editor: nothing without a size or a length.
std::optional<qint64> estimateOutputBytes(qint64 inputBytes, qint64 durationMs, qint64 selectedMs,
                                          double level);
// The trimmed share of the input: round(inputBytes * clamp(selected / duration, 0, 1)).
qint64 trimmedShareBytes(qint64 inputBytes, qint64 durationMs, qint64 selectedMs);
// The estimate's saving against the trimmed share: "(-N%)", "(0%)", or "" without an estimate.
QString savingsLabel(qint64 inputBytes, qint64 durationMs, qint64 selectedMs, double level);

// What the success message reports.
enum class SuccessKind { saved, compressed, notReduced };
struct SuccessOutcome {
    SuccessKind kind = SuccessKind::saved;
    qint64 savedBytes = 0;
};
// Measured against the trimmed share of the input, so trimming alone never counts as a saving.
SuccessOutcome successOutcome(bool compressed, qint64 inputBytes, qint64 outputBytes, qint64 keptMs,
                              qint64 durationMs);

}  // namespace AudioExportPlan
