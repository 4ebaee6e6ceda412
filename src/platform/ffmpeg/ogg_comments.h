#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QIODevice>
#include <QList>
#include <QString>
#include <optional>

#include "platform/ffmpeg/media_probe.h"
#include "platform/files/work_file_registry.h"

// Ogg keeps a cover as a METADATA_BLOCK_PICTURE comment of its stream. FFmpeg 5.1 reads it as
// a picture stream but writes none into Ogg, so an Ogg output of an Ogg source carries the
// source's comments over itself: they are read from the source's comment header here and
// handed to FFmpeg as an ffmetadata input, whose global tags the Ogg muxer writes into the
// stream's comments.
namespace OggComments {

// The user comments ("KEY=value", as written) of the first stream's comment header (Vorbis or
// Opus); nothing when `device` holds no such Ogg stream, or the header is cut off or lies
// beyond `limit` bytes.
std::optional<QList<QByteArray>> readComments(QIODevice& device, qint64 limit);
// The comments among them whose key is METADATA_BLOCK_PICTURE (in any case).
QList<QByteArray> pictureComments(const QList<QByteArray>& comments);
// An ffmetadata document whose global section holds the comments, escaped as FFmpeg reads it.
QByteArray ffmetadataOf(const QList<QByteArray>& comments);

// The tags of an output of FFmpeg's `muxer`: an Ogg source keeps its tags (title, artist, ...)
// as comments of its stream, which FFmpeg carries into another Ogg stream by itself but into no
// other container's tags: "-map_metadata 0:s:a:0" for those. Nothing otherwise.
QStringList tagArguments(const std::optional<MediaProbe>& source, const QString& muxer);

// Whether an output of FFmpeg's `muxer` needs the comments of `source` carried over: an Ogg
// output of an Ogg source with a cover.
bool needed(const std::optional<MediaProbe>& source, const QString& muxer);
// Reads the cover comments of the Ogg file at `inputPath` (off the UI thread) and writes them
// as an ffmetadata file "temp_<ms>.meta" into `folder`; the guard holds it for the run and
// deletes it at its end. An empty guard when the source has no cover comment to carry.
QCoro::Task<WorkFileGuard> writeFor(QString inputPath, QString folder);
// The arguments that add the file at `path` as an input after the source (input 1) and take
// its global tags: "-f ffmetadata -i <path>", and "-map_metadata 1" for the output side.
QStringList inputArguments(const QString& path);
QStringList outputArguments();

}  // namespace OggComments
