/*
 * Builds small media files for tests by running the ffmpeg command line on lavfi test sources, and
 * reads files back through ffprobe. Every ffmpeg maker goes through the ffmpeg helper, which adds
 * overwrite and quiet flags, creates the output folder and turns a failed run into an empty path;
 * run underlies that helper and every probe. Some makers finish by hand what ffmpeg wrote:
 * videoOfSize appends a padding box, makeMirroredVideo patches the track header's matrix in place,
 * makeRotatedVideo retries with another option, and the HLS master makers write the top playlist
 * themselves. makePhoto alone draws in-process with QPainter. The bool makers chain their files
 * with &&, so the first failure stops the rest.
 */
#include "support/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QtEndian>
#include <algorithm>

#include "platform/ffmpeg/media_probe.h"

namespace MediaFixtures {

// Merges stdout and stderr into one text, so `output` also carries error messages; false when the
// program has not started within 10 s, otherwise it waits up to two minutes for the program to
// finish.
bool run(const QString& program, const QStringList& arguments, QString* output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        return false;
    }
    // Closing stdin gives end-of-file to any program that reads it, so it cannot sit waiting for
    // input.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    if (output) {
        *output = QString::fromUtf8(process.readAll());
    }
    // A crash or a nonzero exit counts as failure even when output was captured.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

namespace {
// Prepends in reverse order so the final list starts "-y -loglevel error": the output is
// overwritten without a prompt and only errors are printed; the path goes last as ffmpeg's output,
// and the result is that path or empty when the run failed.
QString ffmpeg(const QString& path, QStringList arguments) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    arguments.prepend(QStringLiteral("error"));
    arguments.prepend(QStringLiteral("-loglevel"));
    arguments.prepend(QStringLiteral("-y"));
    arguments.append(path);
    return run(QStringLiteral("ffmpeg"), arguments) ? path : QString();
}
}  // namespace

QString makeVideo(const QString& path, double seconds, int width, int height, bool withAudio) {
    // QString::number gives the short form, e.g. 1.5 becomes "1.5", which goes into the lavfi
    // duration options.
    const QString duration = QString::number(seconds);
    QStringList args{
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc=size=%1x%2:rate=25:duration=%3").arg(width).arg(height).arg(duration)};
    // A second lavfi input supplies the tone alongside the picture.
    if (withAudio) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:duration=%1").arg(duration);
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
    // WebM takes VP8 video and Vorbis sound here; every other suffix gets H.264 in yuv420p with
    // AAC.
    if (suffix == QLatin1String("webm")) {
        args << QStringLiteral("-c:v") << QStringLiteral("libvpx") << QStringLiteral("-b:v")
             << QStringLiteral("200k");
        if (withAudio) {
            args << QStringLiteral("-c:a") << QStringLiteral("libvorbis");
        }
    } else {
        args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
             << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
        if (withAudio) {
            args << QStringLiteral("-c:a") << QStringLiteral("aac");
        }
    }
    // -shortest ends the file with the shorter stream, so picture and tone both stop at about
    // `seconds`.
    args << QStringLiteral("-shortest");
    return ffmpeg(path, args);
}

QByteArray videoOfSize(const QString& path, qint64 size) {
    // A 1 s 64x48 clip is encoded first; its length decides how much padding the box must add.
    if (makeVideo(path, 1.0, 64, 48).isEmpty()) {
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray bytes = file.readAll();
    // A "free" box (32-bit size, type, filler) after the last one: readers step over it.
    const qint64 filler = std::max<qint64>(size - bytes.size(), 8);
    // The box's size field is 32 bits, so longer padding cannot be written. The filler is never
    // under 8 bytes, its header alone, so a `size` below the clip's own length still gives the
    // clip plus an 8-byte box: size 100 with a 3000-byte clip yields 3008 bytes.
    if (filler > 0xFFFFFFFFLL) {
        return {};
    }
    QByteArray box(filler, Qt::Uninitialized);
    const auto boxSize = static_cast<quint32>(filler);
    // Big-endian box length that counts its own 8-byte header, e.g. a 65536-byte filler is written
    // 00 01 00 00.
    box[0] = char(boxSize >> 24);
    box[1] = char(boxSize >> 16);
    box[2] = char(boxSize >> 8);
    box[3] = char(boxSize);
    box.replace(4, 4, "free");
    // The body is computed from each byte's position, so the same `size` always gives the same
    // bytes.
    for (qsizetype i = 8; i < box.size(); ++i) {
        box[i] = char((i * 131 + i / 7) & 0xFF);
    }
    bytes += box;
    // The file is rewritten whole with the box at its end, so the returned bytes match what is on
    // disk.
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
        return {};
    }
    return bytes;
}

// ffmpeg picks the audio codec and container from the path's suffix.
QString makeAudio(const QString& path, double seconds) {
    return ffmpeg(path, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("sine=frequency=440:duration=%1").arg(seconds)});
}

// One frame of the test pattern; the suffix decides the image format.
QString makeImage(const QString& path, int width, int height) {
    return ffmpeg(path, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("testsrc=size=%1x%2:duration=1").arg(width).arg(height),
                         QStringLiteral("-frames:v"), QStringLiteral("1")});
}

// The generator is seeded from `seed`, so the same seed, width and height replay the same random
// draws and shapes.
QString makePhoto(const QString& path, int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random{quint32(seed)};
    QPainter painter(&image);
    QLinearGradient base(0, 0, width, height);
    // The background runs diagonally between two random hues.
    base.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 120, 200));
    base.setColorAt(1, QColor::fromHsv(int(random.bounded(360)), 160, 90));
    painter.fillRect(image.rect(), base);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Sizes scale with the longer side against 8000: at 8000 px glow radii run from 300 to about
    // 2800 px, at 800 px from 30 to about 280 px.
    const qreal scale = qMax(width, height) / 8000.0;
    for (int i = 0; i < 40; ++i) {
        const QPointF centre(random.bounded(width), random.bounded(height));
        const qreal radius = (300 + random.bounded(2500)) * scale;
        QColor colour = QColor::fromHsv(int(random.bounded(360)), 150, 220, 150);
        // Each glow fades from alpha 150 at its centre to transparent at its rim, so the 40 glows
        // blend into soft colour fields.
        QRadialGradient glow(centre, radius);
        glow.setColorAt(0, colour);
        colour.setAlpha(0);
        glow.setColorAt(1, colour);
        painter.setBrush(glow);
        painter.drawEllipse(centre, radius, radius);
    }
    // A thousand small dots at alpha 200, radius 2 to 31 times the scale, add the scattered detail
    // over the fields.
    for (int i = 0; i < 1000; ++i) {
        painter.setBrush(QColor::fromHsv(int(random.bounded(360)), 90 + int(random.bounded(120)),
                                         60 + int(random.bounded(190)), 200));
        const qreal radius = (2 + random.bounded(30)) * scale;
        painter.drawEllipse(QPointF(random.bounded(width), random.bounded(height)), radius, radius);
    }
    painter.end();
    // Always JPEG at quality 80, whatever the suffix; an empty path when writing fails.
    QImageWriter writer(path, "jpeg");
    writer.setQuality(80);
    return writer.write(image) ? path : QString();
}

namespace {
// An HLS media playlist with its segments: the picture, the sound or both.
QString makeHlsStreams(const QString& dir, double seconds, double segmentSeconds, int width, int height,
                       bool video, bool audio) {
    // The inputs and codec flags depend on which streams are asked for; width and height are read
    // only when `video` is set.
    QDir().mkpath(dir);
    const QString playlist = dir + QStringLiteral("/index.m3u8");
    const QString duration = QString::number(seconds);
    const QString size = QStringLiteral("%1x%2").arg(width).arg(height);
    QStringList arguments;
    if (video) {
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(size, duration);
    }
    if (audio) {
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("sine=frequency=440:duration=%1").arg(duration);
    }
    if (video) {
        arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
                  << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    }
    if (audio) {
        arguments << QStringLiteral("-c:a") << QStringLiteral("aac");
    }
    // The frame rate is fixed at 25 above, so a GOP of segmentSeconds*25 frames puts a key frame
    // on each boundary: 2 s gives -g 50, 0.5 s gives 13 after qRound.
    if (segmentSeconds > 0 && video) {
        // A key frame at every segment boundary, so the segments really are that long.
        arguments << QStringLiteral("-g") << QString::number(qRound(segmentSeconds * 25))
                  << QStringLiteral("-hls_time") << QString::number(segmentSeconds);
    } else if (segmentSeconds > 0) {
        // Audio alone has no GOP to set, so only the segment length is passed.
        arguments << QStringLiteral("-hls_time") << QString::number(segmentSeconds);
    } else {
        // Without a requested length the muxer is given a 1 s target.
        arguments << QStringLiteral("-hls_time") << QStringLiteral("1");
    }
    // -hls_list_size 0 keeps every segment in the playlist rather than a sliding window; segments
    // are numbered seg_000.ts, seg_001.ts, ... beside index.m3u8.
    arguments << QStringLiteral("-hls_list_size") << QStringLiteral("0")
              << QStringLiteral("-hls_segment_filename") << dir + QStringLiteral("/seg_%03d.ts")
              << QStringLiteral("-f") << QStringLiteral("hls");
    return ffmpeg(playlist, arguments);
}

// The byte count written must equal the UTF-8 length, so a short write counts as failure.
bool writeText(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}
}  // namespace

QString makeHls(const QString& dir, double seconds, double segmentSeconds, int width, int height) {
    // Picture and tone together in one set of segments.
    return makeHlsStreams(dir, seconds, segmentSeconds, width, height, true, true);
}

QString makeHlsMasterWithAudio(const QString& dir, const QList<QSize>& variants, double seconds,
                               double segmentSeconds, const QString& audioFolder) {
    // The audio rendition is made first, in its own subfolder and without a picture, so its width
    // and height of 0 are never read.
    if (makeHlsStreams(dir + u'/' + audioFolder, seconds, segmentSeconds, 0, 0, false, true).isEmpty()) {
        return {};
    }
    // The rendition sits in group "aud", which every variant line below names, and is found by a
    // URI relative to the master's folder.
    QString master = QStringLiteral(
                         "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"Main\",DEFAULT=YES,"
                         "AUTOSELECT=YES,URI=\"%1/index.m3u8\"\n")
                         .arg(audioFolder);
    // Each size gets a video-only folder v0, v1, ... in list order; a failure returns empty at
    // once, and folders already made stay on disk.
    for (qsizetype at = 0; at < variants.size(); ++at) {
        const QSize size = variants.at(at);
        const QString name = QStringLiteral("v%1").arg(at);
        if (makeHlsStreams(dir + u'/' + name, seconds, segmentSeconds, size.width(), size.height(), true,
                           false)
                .isEmpty()) {
            return {};
        }
        // BANDWIDTH is width*height*10, e.g. 160x120 gives 192000, so bigger pictures advertise
        // more; CODECS is the same fixed text for every variant.
        master += QStringLiteral(
                      "#EXT-X-STREAM-INF:BANDWIDTH=%1,RESOLUTION=%2x%3,CODECS=\"avc1.42c00d,mp4a.40.2\","
                      "AUDIO=\"aud\"\n%4/index.m3u8\n")
                      .arg(size.width() * size.height() * 10)
                      .arg(size.width())
                      .arg(size.height())
                      .arg(name);
    }
    const QString path = dir + QStringLiteral("/master.m3u8");
    // The master is written only after every stream it names has been made.
    return writeText(path, master) ? path : QString();
}

QString makeHlsMaster(const QString& dir, const QList<QSize>& variants, double seconds,
                      double segmentSeconds) {
    QString master = QStringLiteral("#EXTM3U\n");
    for (qsizetype at = 0; at < variants.size(); ++at) {
        const QSize size = variants.at(at);
        const QString name = QStringLiteral("v%1").arg(at);
        // Here each variant folder holds picture and tone together, made by makeHls.
        if (makeHls(dir + u'/' + name, seconds, segmentSeconds, size.width(), size.height()).isEmpty()) {
            return {};
        }
        // Same bandwidth rule: 320x240 gives 768000.
        master += QStringLiteral("#EXT-X-STREAM-INF:BANDWIDTH=%1,RESOLUTION=%2x%3\n%4/index.m3u8\n")
                      .arg(size.width() * size.height() * 10)
                      .arg(size.width())
                      .arg(size.height())
                      .arg(name);
    }
    const QString path = dir + QStringLiteral("/master.m3u8");
    QFile file(path);
    // A failed open or short write returns empty even though the variant folders exist.
    if (!file.open(QIODevice::WriteOnly) || file.write(master.toUtf8()) != master.toUtf8().size()) {
        return {};
    }
    return path;
}

QString makeRotatedVideo(const QString& path, int clockwiseDegrees, const QString& source) {
    // The plain encode goes to a sibling that keeps the output's suffix, e.g. clip.mp4.plain.mp4,
    // so ffmpeg writes the same container for it.
    const QString plain = path + QStringLiteral(".plain.") + QFileInfo(path).suffix();
    if (ffmpeg(plain, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source,
                       QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                       QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")})
            .isEmpty()) {
        return {};
    }
    // Normalises any angle into 0..359: -90 becomes 270 and 450 becomes 90; a 90 turn is then
    // handed to ffmpeg as "270".
    const int turn = ((clockwiseDegrees % 360) + 360) % 360;
    // With no turn the plain file is the result; an old file at `path` is removed first, as
    // QFile::rename does not replace an existing file.
    if (turn == 0) {
        QFile::remove(path);
        return QFile::rename(plain, path) ? path : QString();
    }
    // A display matrix's angle counts counter-clockwise.
    const QString angle = QString::number((360 - turn) % 360);
    // Reads the rotation side data back through ffprobe (a line such as rotation=-90), keeps the
    // value after '=' on the first line and converts it with
    // MediaStreamInfo::rotationOfDisplayMatrixAngle; -1 when none is present, which never equals a
    // nonzero turn.
    const auto matrixTurn = [&path] {
        const QString rotation = probe(path, QStringLiteral("stream_side_data=rotation"))
                                     .section(QLatin1Char('='), 1)
                                     .section(QLatin1Char('\n'), 0, 0);
        return rotation.isEmpty() ? -1 : MediaStreamInfo::rotationOfDisplayMatrixAngle(rotation.toDouble());
    };
    // ffmpeg 5.1's MP4/MOV muxer writes a stream's "rotate" tag as the track's matrix; later
    // versions ignore the tag and take -display_rotation on the input instead.
    QString made = ffmpeg(path, {QStringLiteral("-i"), plain, QStringLiteral("-c"), QStringLiteral("copy"),
                                 QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=") + angle});
    // The tag attempt counts only when ffprobe reads back the requested turn; otherwise the output
    // is written again with -display_rotation on the input.
    if (made.isEmpty() || matrixTurn() != turn) {
        made = ffmpeg(path, {QStringLiteral("-display_rotation"), angle, QStringLiteral("-i"), plain,
                             QStringLiteral("-c"), QStringLiteral("copy")});
    }
    // The plain file is removed whichever attempt ran; the final probe alone decides the result.
    QFile::remove(plain);
    return !made.isEmpty() && matrixTurn() == turn ? path : QString();
}

QString makeMirroredVideo(const QString& path, const QString& source) {
    if (ffmpeg(path, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source,
                      QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                      QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")})
            .isEmpty()) {
        return {};
    }
    // ffmpeg 5.1 writes no mirror of its own: the track header's matrix is set by hand. Its
    // nine entries follow a version 0 header's fields: a b u / c d v / x y w, 16.16 fixed
    // point but for u, v and w (2.30); x moves the mirrored picture back into place.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        return {};
    }
    // The whole file is read, and the first "tkhd" found is taken as the type field of the track
    // header box.
    QByteArray bytes = file.readAll();
    const qsizetype header = bytes.indexOf("tkhd");
    // Requires the 4-byte size before the type, a version byte of 0, and the 84 bytes from the
    // version byte to the end of the height field.
    if (header < 4 || bytes.at(header + 4) != 0 || bytes.size() < header + 4 + 84) {
        return {};
    }
    // The box starts at header-4; a version 0 header puts the matrix 48 bytes in, after size,
    // type, version and flags, two times, track ID, reserved, duration, 8 reserved bytes, layer,
    // group, volume and 2 reserved bytes.
    const qsizetype matrixAt = header - 4 + 48;
    // Writes a 32-bit value big-endian, high byte first.
    const auto put = [&bytes](qsizetype at, qint32 value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = char((quint32(value) >> (24 - 8 * i)) & 0xff);
        }
    };
    const auto get = [&bytes](qsizetype at) {
        quint32 value = 0;
        for (int i = 0; i < 4; ++i) {
            value = (value << 8) | quint8(bytes.at(at + i));
        }
        return value;
    };
    // The track width follows the 36-byte matrix and is itself 16.16, so it serves directly as the
    // x shift: 160 px reads as 0x00A00000.
    const qint32 width = qint32(get(matrixAt + 36));
    // a = -1.0 flips x, d = 1.0 keeps y, x = width shifts the flipped picture back into place, and
    // w = 1.0 in 2.30.
    const qint32 entries[9] = {-0x10000, 0, 0, 0, 0x10000, 0, width, 0, 0x40000000};
    for (int i = 0; i < 9; ++i) {
        put(matrixAt + 4 * i, entries[i]);
    }
    // Rewrites from the start in place; the file's length does not change.
    file.seek(0);
    if (file.write(bytes) != bytes.size()) {
        return {};
    }
    file.close();
    // The check looks for -65536, the 16.16 value of -1.0 written above, in ffprobe's display
    // matrix output.
    const QString matrix = probe(path, QStringLiteral("stream_side_data=displaymatrix"));
    return matrix.contains(QStringLiteral("-65536")) ? path : QString();
}

QString makeLateStartVideo(const QString& path, double offsetSeconds, double seconds, const QString& source) {
    // ":duration=" is appended to `source`, so it must be a lavfi spec that takes more options:
    // the default becomes testsrc=size=320x180:rate=10:duration=2 for 2 s.
    const QString duration = QString::number(seconds);
    // -output_ts_offset shifts every output timestamp by `offsetSeconds`, so picture and tone
    // start late by the same amount.
    return ffmpeg(
        path, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
               source + QStringLiteral(":duration=") + duration, QStringLiteral("-f"),
               QStringLiteral("lavfi"), QStringLiteral("-i"),
               QStringLiteral("sine=frequency=440:duration=") + duration, QStringLiteral("-c:v"),
               QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
               QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
               QStringLiteral("aac"), QStringLiteral("-output_ts_offset"), QString::number(offsetSeconds)});
}

// Output is key=value lines without section wrappers, e.g. duration=1.000000; the exit code is
// ignored, and since run merges stderr in, any error ffprobe prints is part of the returned text.
QString probe(const QString& path, const QString& entries) {
    QString output;
    run(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"), entries,
         QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), path},
        &output);
    return output.trimmed();
}

// nokey=1 drops the key, so only the value remains, e.g. "h264" for codec_name of v:0.
QString probeStream(const QString& path, const QString& selector, const QString& entry) {
    QString output;
    run(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), selector,
         QStringLiteral("-show_entries"), QStringLiteral("stream=") + entry, QStringLiteral("-of"),
         QStringLiteral("default=noprint_wrappers=1:nokey=1"), path},
        &output);
    return output.trimmed();
}

// The whole format and streams as JSON, parsed by MediaProbe::fromJson.
MediaProbe probeMedia(const QString& path) {
    QString json;
    run(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
         QStringLiteral("json"), QStringLiteral("-show_format"), QStringLiteral("-show_streams"), path},
        &json);
    return MediaProbe::fromJson(json.toUtf8());
}

QString tagsOf(const QString& path) {
    QString text;
    run(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
         QStringLiteral("format_tags=title,artist:stream_tags=title,artist"), QStringLiteral("-of"),
         QStringLiteral("default=noprint_wrappers=1"), path},
        &text);
    // Format and stream tags can repeat the same pair; duplicates collapse, and sorting fixes the
    // order so artist comes before title.
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeDuplicates();
    lines.sort();
    return lines.join(QLatin1Char(' '));
}

bool makeUserAudio(const QString& folder, double seconds) {
    // %1 stays open in `sine`, so each file fills in its own sample rate.
    const QString sine =
        QStringLiteral("sine=frequency=440:sample_rate=%1:duration=") + QString::number(seconds);
    const QDir dir(folder);
    // Files are made in order and the chain stops at the first failure. The 5.1 file pans the
    // single tone channel into all six, and cover.png must exist before cover.mp3 reads it as a
    // second input, marked attached_pic so it is stored as cover art.
    return !ffmpeg(dir.filePath(QStringLiteral("mono8k.wav")),
                   {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), sine.arg(8000),
                    QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-c:a"),
                    QStringLiteral("pcm_s16le")})
                .isEmpty() &&
           !ffmpeg(dir.filePath(QStringLiteral("surround.m4a")),
                   {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), sine.arg(48000),
                    QStringLiteral("-af"), QStringLiteral("pan=5.1|FL=c0|FR=c0|FC=c0|LFE=c0|BL=c0|BR=c0"),
                    QStringLiteral("-c:a"), QStringLiteral("aac")})
                .isEmpty() &&
           !makeImage(dir.filePath(QStringLiteral("cover.png")), 64, 64).isEmpty() &&
           !ffmpeg(dir.filePath(QStringLiteral("cover.mp3")), {QStringLiteral("-f"),
                                                               QStringLiteral("lavfi"),
                                                               QStringLiteral("-i"),
                                                               sine.arg(44100),
                                                               QStringLiteral("-i"),
                                                               dir.filePath(QStringLiteral("cover.png")),
                                                               QStringLiteral("-map"),
                                                               QStringLiteral("0:a"),
                                                               QStringLiteral("-map"),
                                                               QStringLiteral("1:v"),
                                                               QStringLiteral("-c:a"),
                                                               QStringLiteral("libmp3lame"),
                                                               QStringLiteral("-b:a"),
                                                               QStringLiteral("128k"),
                                                               QStringLiteral("-c:v"),
                                                               QStringLiteral("png"),
                                                               QStringLiteral("-disposition:v"),
                                                               QStringLiteral("attached_pic"),
                                                               QStringLiteral("-metadata"),
                                                               QStringLiteral("title=Song"),
                                                               QStringLiteral("-metadata"),
                                                               QStringLiteral("artist=Someone")})
                .isEmpty();
}

namespace {
// A FLAC picture block (front cover) as Vorbis comments carry it, in base64.
QByteArray pictureComment(const QString& pngPath) {
    QFile file(pngPath);
    // Empty when the PNG cannot be opened, which makes makeShapedAudio fail before writing any
    // audio.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray png = file.readAll();
    const auto be32 = [](quint32 value) {
        QByteArray bytes(4, 0);
        qToBigEndian(value, bytes.data());
        return bytes;
    };
    const QByteArray mime = QByteArrayLiteral("image/png");
    // Each field is a big-endian 32-bit number: picture type 3, MIME length, the MIME text, then a
    // description length of 0.
    QByteArray block = be32(3) + be32(quint32(mime.size())) + mime + be32(0);
    // Then width 16, height 16, depth 24, colour count 0, the data length and the PNG itself;
    // 16x16 matches the cover makeShapedAudio makes.
    block += be32(16) + be32(16) + be32(24) + be32(0) + be32(quint32(png.size())) + png;
    // Base64, because the block travels inside a text comment.
    return block.toBase64();
}
}  // namespace

bool makeShapedAudio(const QString& folder, double seconds) {
    const QString sine =
        QStringLiteral("sine=frequency=440:sample_rate=%1:duration=") + QString::number(seconds);
    const QString noisy =
        QStringLiteral("anoisesrc=sample_rate=44100:amplitude=0.3:duration=") + QString::number(seconds);
    const QDir dir(folder);
    const QString lavfi = QStringLiteral("lavfi");
    // The cover is made first; without its picture block the whole set fails before any audio is
    // written.
    const QString cover = makeImage(dir.filePath(QStringLiteral("ogg_cover.png")), 16, 16);
    const QByteArray picture = cover.isEmpty() ? QByteArray() : pictureComment(cover);
    const QStringList tags{QStringLiteral("-metadata:s:a:0"), QStringLiteral("title=Song"),
                           QStringLiteral("-metadata:s:a:0"), QStringLiteral("artist=Someone")};
    // Files are written in turn and the chain stops at the first failure; the Ogg tags and picture
    // go on the audio stream (-metadata:s:a:0), where Vorbis and Opus keep their comments.
    return !picture.isEmpty() &&
           !ffmpeg(dir.filePath(QStringLiteral("mono11k.wav")),
                   {"-f", lavfi, "-i", sine.arg(11025), "-ac", "1", "-c:a", "pcm_s16le"})
                .isEmpty() &&
           !ffmpeg(dir.filePath(QStringLiteral("deep24.wav")),
                   {"-f", lavfi, "-i", sine.arg(48000), "-ac", "2", "-c:a", "pcm_s24le"})
                .isEmpty() &&
           !ffmpeg(dir.filePath(QStringLiteral("deep24.flac")),
                   {"-f", lavfi, "-i", sine.arg(48000), "-ac", "2", "-c:a", "flac", "-sample_fmt", "s32"})
                .isEmpty() &&
           !ffmpeg(dir.filePath(QStringLiteral("lossless.m4a")),
                   {"-f", lavfi, "-i", sine.arg(44100), "-ac", "2", "-c:a", "alac"})
                .isEmpty() &&
           !ffmpeg(dir.filePath(QStringLiteral("surround71.flac")),
                   {"-f", lavfi, "-i", sine.arg(48000), "-af",
                    "pan=7.1|FL=c0|FR=c0|FC=c0|LFE=c0|BL=c0|BR=c0|SL=c0|SR=c0", "-c:a", "flac"})
                .isEmpty() &&
           // Noise, so a compression has something to take away.
           !ffmpeg(dir.filePath(QStringLiteral("cover.ogg")),
                   QStringList{"-f", lavfi, "-i", noisy, "-ac", "2", "-c:a", "libvorbis", "-b:a", "192k"} +
                       tags +
                       QStringList{"-metadata:s:a:0",
                                   QStringLiteral("METADATA_BLOCK_PICTURE=") + QString::fromLatin1(picture)})
                .isEmpty() &&
           !ffmpeg(dir.filePath(QStringLiteral("tagged.opus.ogg")),
                   QStringList{"-f", lavfi, "-i", sine.arg(48000), "-c:a", "libopus", "-b:a", "64k"} + tags)
                .isEmpty();
}

bool makeOrdinaryAudio(const QString& folder, double seconds) {
    // A tone over soft noise, in stereo at 44.1 kHz: coded at the rates asked, as music is.
    const QString music = QStringLiteral(
                              "sine=frequency=440:sample_rate=44100:duration=%1[tone];"
                              "anoisesrc=sample_rate=44100:amplitude=0.2:duration=%1[noise];"
                              "[tone][noise]amix=inputs=2,aformat=channel_layouts=stereo")
                              .arg(seconds);
    const QDir dir(folder);
    // The whole filtergraph is one lavfi input; a single arg() fills both %1 with `seconds`.
    const QStringList source{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), music};
    // The same source feeds all four encodes, stopping at the first failure; -q:a 4 asks LAME for
    // a VBR quality level instead of a fixed bit rate.
    return !ffmpeg(dir.filePath(QStringLiteral("cbr128.mp3")),
                   source + QStringList{"-c:a", "libmp3lame", "-b:a", "128k"})
                .isEmpty() &&
           !ffmpeg(dir.filePath(QStringLiteral("vbr.mp3")),
                   source + QStringList{"-c:a", "libmp3lame", "-q:a", "4"})
                .isEmpty() &&
           !ffmpeg(dir.filePath(QStringLiteral("aac128.m4a")),
                   source + QStringList{"-c:a", "aac", "-b:a", "128k"})
                .isEmpty() &&
           !ffmpeg(dir.filePath(QStringLiteral("vorbis128.ogg")),
                   source + QStringList{"-c:a", "libvorbis", "-b:a", "128k"})
                .isEmpty();
}

}  // namespace MediaFixtures
