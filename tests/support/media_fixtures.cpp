#include "support/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace MediaFixtures {

bool run(const QString& program, const QStringList& arguments, QString* output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        return false;
    }
    process.closeWriteChannel();
    process.waitForFinished(120000);
    if (output) {
        *output = QString::fromUtf8(process.readAll());
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

namespace {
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
    const QString duration = QString::number(seconds);
    QStringList args{
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc=size=%1x%2:rate=25:duration=%3").arg(width).arg(height).arg(duration)};
    if (withAudio) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:duration=%1").arg(duration);
    }
    const QString suffix = QFileInfo(path).suffix().toLower();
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
    args << QStringLiteral("-shortest");
    return ffmpeg(path, args);
}

QString makeAudio(const QString& path, double seconds) {
    return ffmpeg(path, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("sine=frequency=440:duration=%1").arg(seconds)});
}

QString makeImage(const QString& path, int width, int height) {
    return ffmpeg(path, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("testsrc=size=%1x%2:duration=1").arg(width).arg(height),
                         QStringLiteral("-frames:v"), QStringLiteral("1")});
}

namespace {
// An HLS media playlist with its segments: the picture, the sound or both.
QString makeHlsStreams(const QString& dir, double seconds, double segmentSeconds, int width, int height,
                       bool video, bool audio) {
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
    if (segmentSeconds > 0 && video) {
        // A key frame at every segment boundary, so the segments really are that long.
        arguments << QStringLiteral("-g") << QString::number(qRound(segmentSeconds * 25))
                  << QStringLiteral("-hls_time") << QString::number(segmentSeconds);
    } else if (segmentSeconds > 0) {
        arguments << QStringLiteral("-hls_time") << QString::number(segmentSeconds);
    } else {
        arguments << QStringLiteral("-hls_time") << QStringLiteral("1");
    }
    arguments << QStringLiteral("-hls_list_size") << QStringLiteral("0")
              << QStringLiteral("-hls_segment_filename") << dir + QStringLiteral("/seg_%03d.ts")
              << QStringLiteral("-f") << QStringLiteral("hls");
    return ffmpeg(playlist, arguments);
}

bool writeText(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}
}  // namespace

QString makeHls(const QString& dir, double seconds, double segmentSeconds, int width, int height) {
    return makeHlsStreams(dir, seconds, segmentSeconds, width, height, true, true);
}

QString makeHlsMasterWithAudio(const QString& dir, const QList<QSize>& variants, double seconds,
                               double segmentSeconds, const QString& audioFolder) {
    if (makeHlsStreams(dir + u'/' + audioFolder, seconds, segmentSeconds, 0, 0, false, true).isEmpty()) {
        return {};
    }
    QString master = QStringLiteral(
                         "#EXTM3U\n#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"Main\",DEFAULT=YES,"
                         "AUTOSELECT=YES,URI=\"%1/index.m3u8\"\n")
                         .arg(audioFolder);
    for (qsizetype at = 0; at < variants.size(); ++at) {
        const QSize size = variants.at(at);
        const QString name = QStringLiteral("v%1").arg(at);
        if (makeHlsStreams(dir + u'/' + name, seconds, segmentSeconds, size.width(), size.height(), true,
                           false)
                .isEmpty()) {
            return {};
        }
        master += QStringLiteral(
                      "#EXT-X-STREAM-INF:BANDWIDTH=%1,RESOLUTION=%2x%3,CODECS=\"avc1.42c00d,mp4a.40.2\","
                      "AUDIO=\"aud\"\n%4/index.m3u8\n")
                      .arg(size.width() * size.height() * 10)
                      .arg(size.width())
                      .arg(size.height())
                      .arg(name);
    }
    const QString path = dir + QStringLiteral("/master.m3u8");
    return writeText(path, master) ? path : QString();
}

QString makeHlsMaster(const QString& dir, const QList<QSize>& variants, double seconds,
                      double segmentSeconds) {
    QString master = QStringLiteral("#EXTM3U\n");
    for (qsizetype at = 0; at < variants.size(); ++at) {
        const QSize size = variants.at(at);
        const QString name = QStringLiteral("v%1").arg(at);
        if (makeHls(dir + u'/' + name, seconds, segmentSeconds, size.width(), size.height()).isEmpty()) {
            return {};
        }
        master += QStringLiteral("#EXT-X-STREAM-INF:BANDWIDTH=%1,RESOLUTION=%2x%3\n%4/index.m3u8\n")
                      .arg(size.width() * size.height() * 10)
                      .arg(size.width())
                      .arg(size.height())
                      .arg(name);
    }
    const QString path = dir + QStringLiteral("/master.m3u8");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(master.toUtf8()) != master.toUtf8().size()) {
        return {};
    }
    return path;
}

QString probe(const QString& path, const QString& entries) {
    QString output;
    run(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"), entries,
         QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), path},
        &output);
    return output.trimmed();
}

}  // namespace MediaFixtures
