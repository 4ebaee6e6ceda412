#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

struct MediaProbe;

// Tiny media files made with ffmpeg's lavfi sources at test time. Each returns the path,
// or an empty text when ffmpeg failed (the test should QSKIP or fail then).
namespace MediaFixtures {
// A test-pattern video with a sine-tone audio track (H.264/AAC in MP4 unless the suffix says
// otherwise: .webm, .mkv, .mov also work).
QString makeVideo(const QString& path, double seconds = 1.0, int width = 160, int height = 120,
                  bool withAudio = true);
// A second of small video (MP4) grown to `size` bytes by a box that readers skip, written to
// `path`: a body of a chosen size that is whole media. Its bytes, or empty when ffmpeg failed.
QByteArray videoOfSize(const QString& path, qint64 size);
// A sine-tone audio file; the codec follows the suffix (.mp3, .m4a, .wav, .ogg, .flac).
QString makeAudio(const QString& path, double seconds = 1.0);
// A small PNG/JPEG picture.
QString makeImage(const QString& path, int width = 64, int height = 48);
// A large photo-like JPEG (soft colour fields and scattered detail, compressing to about a
// megabyte at 8000x8000, as some sites serve thumbnails), made in-process; `seed` varies it.
QString makePhoto(const QString& path, int width, int height, int seed = 1);
// An HLS playlist (index.m3u8) with its segments in `dir` (seg_000.ts, ...); with
// `segmentSeconds`, segments of that length (else the encoder's key frames decide).
QString makeHls(const QString& dir, double seconds = 2.0, double segmentSeconds = 0, int width = 160,
                int height = 120);
// An HLS master playlist (master.m3u8) in `dir` naming one variant per size, in that order:
// "v0/index.m3u8", "v1/index.m3u8", ..., each made by makeHls. ffmpeg copies the largest
// picture, and the sound of the first variant (all carry the same mono tone).
QString makeHlsMaster(const QString& dir, const QList<QSize>& variants, double seconds = 2.0,
                      double segmentSeconds = 0);
// A video as a phone stores a portrait clip: the frames of the lavfi `source` (H.264, no
// audio, in MP4 or MOV after the suffix) in a track whose display matrix turns them clockwise
// by `clockwiseDegrees` (0, 90, 180 or 270) for showing; ffmpeg and players show it turned.
// Empty when the matrix could not be written (checked with ffprobe).
QString makeRotatedVideo(const QString& path, int clockwiseDegrees,
                         const QString& source = QStringLiteral("testsrc=size=160x90:rate=10:duration=1"));
// A video as a front camera stores it: the frames of the lavfi `source` (H.264 in MP4, no
// audio) in a track whose display matrix mirrors them left to right (-1,0 / 0,1) for showing;
// ffmpeg writes them mirrored. Empty when the matrix could not be written (checked with ffprobe).
QString makeMirroredVideo(const QString& path,
                          const QString& source = QStringLiteral("testsrc=size=160x90:rate=10:duration=1"));
// A video with a sine tone whose streams begin `offsetSeconds` after zero (MP4: an empty edit
// before each track, as cameras and cutting tools write it), `seconds` long.
QString makeLateStartVideo(const QString& path, double offsetSeconds, double seconds,
                           const QString& source = QStringLiteral("testsrc=size=320x180:rate=10"));
// An HLS master playlist (master.m3u8) in `dir` whose sound is a rendition of its own: one
// video-only variant per size ("v0/index.m3u8", ... in that order, AUDIO="aud") and one
// audio-only rendition (DEFAULT=YES) at `audioFolder`/index.m3u8, named by a relative URI.
QString makeHlsMasterWithAudio(const QString& dir, const QList<QSize>& variants, double seconds = 2.0,
                               double segmentSeconds = 0,
                               const QString& audioFolder = QStringLiteral("audio"));
// Audio shaped like a user's own files, each `seconds` long, in `folder`: "mono8k.wav" (mono
// 8 kHz PCM), "surround.m4a" (5.1 AAC at 48 kHz), "cover.mp3" (44.1 kHz MP3 with a PNG cover,
// "cover.png", and the tags title=Song, artist=Someone). False when ffmpeg failed.
bool makeUserAudio(const QString& folder, double seconds);
// Audio whose shape a careless edit loses, each `seconds` long, in `folder`: "mono11k.wav"
// (mono 11.025 kHz PCM), "deep24.wav" and "deep24.flac" (24-bit stereo at 48 kHz),
// "lossless.m4a" (ALAC), "surround71.flac" (7.1 at 48 kHz), "cover.ogg" (Vorbis at 192k with the
// comments title=Song, artist=Someone and a PNG cover as a METADATA_BLOCK_PICTURE comment) and
// "tagged.opus.ogg" (Opus with the same title and artist). False when ffmpeg failed.
bool makeShapedAudio(const QString& folder, double seconds);
// Audio as most users' files are, each `seconds` of stereo music-like sound at 44.1 kHz, in
// `folder`: "cbr128.mp3" (MP3 at 128k), "vbr.mp3" (VBR MP3, -q:a 4), "aac128.m4a" (AAC at 128k)
// and "vorbis128.ogg" (Vorbis at 128k). False when ffmpeg failed.
bool makeOrdinaryAudio(const QString& folder, double seconds);
// Runs a program with arguments and waits (tests only); true on exit code 0.
bool run(const QString& program, const QStringList& arguments, QString* output = nullptr);
// ffprobe's view of a file: "width", "height", "duration", "codec_name" of the first video/audio.
QString probe(const QString& path, const QString& entries = QStringLiteral("format=duration"));
// One entry of one stream as ffprobe reads it ("codec_name" of "v:0"); empty without that stream.
QString probeStream(const QString& path, const QString& selector, const QString& entry);
// ffprobe's full view of a file (format and streams), read as the product reads it.
MediaProbe probeMedia(const QString& path);
// The title and artist as ffprobe reads them (format tags, or the audio stream's in Ogg),
// sorted and joined by spaces: "TAG:artist=Someone TAG:title=Song".
QString tagsOf(const QString& path);
}  // namespace MediaFixtures
