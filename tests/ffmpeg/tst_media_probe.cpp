/*
 * Checks that the app's in-process reading of media gives the same MediaProbe as the ffprobe
 * reading, and that it refuses what cannot be read. Each test builds its input with MediaFixtures
 * or a direct ffmpeg run, in the object's temporary folder or its own, and sometimes serves it
 * over TestHttpServer. It then probes through a fresh FFmpegSessionManager set to one ProbeMethod
 * and compares the results or checks single fields. Other tests call static helpers directly: the
 * turn and mirror read from a display matrix, and the library version check. The runtime tests
 * cover a stalled URL, the libraries' process-wide log level, and a playlist that names a local
 * file.
 */
#include <dlfcn.h>

#include <QFile>
#include <QFileInfo>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "platform/core/app_exception.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "platform/ffmpeg/media_probe_reader.h"
#include "support/await_task.h"
#include "support/media_fixtures.h"
#include "support/test_http_server.h"

using ProbeMethod = FFmpegSessionManager::ProbeMethod;
using LibraryVersions = MediaProbeReader::LibraryVersions;
// Registers the type with Qt's meta-type system, which QTest::addColumn and QFETCH need to hold it
// in a data row.
Q_DECLARE_METATYPE(LibraryVersions)

namespace {
// Renders a probe as text for failure messages. arg() fills placeholders from the lowest number
// up, so %5 gets startMs even though it appears second: the line reads format, duration, start,
// size, then bit rate.
QString describe(const MediaProbe& probe) {
    QString text = QStringLiteral("%1 %2 ms from %5 ms %3 B %4 bit/s")
                       .arg(probe.formatName)
                       .arg(probe.durationMs)
                       .arg(probe.size)
                       .arg(probe.bitRate)
                       .arg(probe.startMs);
    for (const MediaStreamInfo& stream : probe.streams) {
        text += QStringLiteral(
                    "\n  #%1 kind %2 %3 %4x%5 %6 ms %7 Hz %8 ch turned %9 mirrored %10 "
                    "pixel %11:%12 from %13 ms")
                    .arg(stream.index)
                    .arg(int(stream.kind))
                    .arg(stream.codecName)
                    .arg(stream.width)
                    .arg(stream.height)
                    .arg(stream.durationMs)
                    .arg(stream.sampleRate)
                    .arg(stream.channels)
                    .arg(stream.rotation)
                    .arg(stream.mirrored)
                    .arg(stream.sampleAspectNum)
                    .arg(stream.sampleAspectDen)
                    .arg(stream.startMs);
    }
    return text;
}

// Makes a new manager for every probe, so nothing one method reads carries over into the other
// method's result. An AppException from the probe passes through to the caller.
MediaProbe probeWith(ProbeMethod method, const QString& input) {
    FFmpegSessionManager manager;
    manager.setProbeMethod(method);
    return awaitTask(manager.probe(input));
}

// AV_VERSION_INT
unsigned version(unsigned major, unsigned minor, unsigned micro) {
    // Packs a version the way AV_VERSION_INT does, eight bits each for minor and micro. For
    // example 59.27.100 gives (59 << 16) | (27 << 8) | 100 = 3866624 + 6912 + 100 = 3873636, and
    // >> 16 recovers 59.
    return (major << 16) | (minor << 8) | micro;
}

// Headers as Debian 12's FFmpeg 5.1 brings them.
LibraryVersions builtWith() {
    // The order is format, codec, util, the order the rows below rely on when they replace one
    // field.
    return {version(59, 27, 100), version(59, 37, 100), version(57, 28, 100)};
}

// Turns a failed probe into its message and a successful one into nullopt. Only AppException is
// caught; any other exception still ends the test.
std::optional<QString> failureOf(ProbeMethod method, const QString& input) {
    try {
        probeWith(method, input);
    } catch (const AppException& error) {
        return error.message();
    }
    return std::nullopt;
}
}  // namespace

// The in-process reading of media files against ffprobe's: the same MediaProbe for every kind
// of file the app makes or takes, and the same refusal of what cannot be read.
class TestMediaProbe : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Every test shares the one folder, which lives as long as the test object. A file one row
    // makes is therefore still there for later rows.
    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void inProcessReadsWhatFFprobeReads_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<bool>("overHttp");
        QTest::newRow("mp4") << "clip.mp4" << true << true << false;
        QTest::newRow("mkv") << "clip.mkv" << true << true << false;
        QTest::newRow("webm") << "clip.webm" << true << true << false;
        QTest::newRow("mov") << "clip.mov" << true << true << false;
        QTest::newRow("mp3") << "tone.mp3" << false << true << false;
        QTest::newRow("wav") << "tone.wav" << false << true << false;
        QTest::newRow("flac") << "tone.flac" << false << true << false;
        QTest::newRow("ogg") << "tone.ogg" << false << true << false;
        QTest::newRow("m4a") << "tone.m4a" << false << true << false;
        QTest::newRow("audio-only mkv") << "tone.mka" << false << true << false;
        QTest::newRow("video-only mp4") << "silent.mp4" << true << false << false;
        // Reuses clip.mp4 made by the "mp4" row through the existence check below, and reads it
        // through the local server instead.
        QTest::newRow("mp4 over http") << "clip.mp4" << true << true << true;
        // The only row whose file sits in a subfolder; the test builds the whole playlist folder
        // for it.
        QTest::newRow("hls over http") << "hls/index.m3u8" << true << true << true;
    }

    void inProcessReadsWhatFFprobeReads() {
        QFETCH(QString, name);
        QFETCH(bool, video);
        QFETCH(bool, audio);
        QFETCH(bool, overHttp);
        const QString file = path(name);
        // Skips making a file that an earlier row already made, for example the HTTP rows that
        // reread a local fixture.
        if (!QFile::exists(file)) {
            QString made;
            if (name.startsWith(QLatin1String("hls/"))) {
                made = MediaFixtures::makeHls(path(QStringLiteral("hls")), 3.0);
            } else if (video) {
                // Videos are asked for at 176x144, the size checked below. The audio flag is what
                // leaves silent.mp4 without a sound stream.
                made = MediaFixtures::makeVideo(file, 1.5, 176, 144, audio);
            } else {
                made = MediaFixtures::makeAudio(file, 1.5);
            }
            QVERIFY2(!made.isEmpty(), qPrintable(name));
        }
        // The server serves the whole shared folder under /media/ on every row, but its URL is
        // used only for the HTTP rows.
        TestHttpServer server;
        QVERIFY(server.listen());
        server.serveDirectory(QStringLiteral("/media/"), m_dir.path());
        const QString input = overHttp ? server.url(QStringLiteral("/media/") + name) : file;

        // Both readings take the same input. On a mismatch, the failure message shows both
        // descriptions.
        const MediaProbe inProcess = probeWith(ProbeMethod::InProcess, input);
        const MediaProbe ffprobe = probeWith(ProbeMethod::FFprobe, input);
        QVERIFY2(inProcess == ffprobe, qPrintable(QStringLiteral("in-process: ") + describe(inProcess) +
                                                  QStringLiteral("\nffprobe: ") + describe(ffprobe)));
        // Not two empty readings.
        QVERIFY(!inProcess.formatName.isEmpty());
        // Every fixture here lasts longer than a second, so a lower value means a reading that
        // found nothing.
        QVERIFY2(inProcess.durationMs > 1000, qPrintable(describe(inProcess)));
        QCOMPARE(inProcess.hasVideo(), video);
        QCOMPARE(inProcess.hasAudio(), audio);
        for (const MediaStreamInfo& stream : inProcess.streams) {
            QVERIFY(!stream.codecName.isEmpty());
            if (stream.kind == MediaStreamKind::Video) {
                const bool hls = name.startsWith(QLatin1String("hls/"));
                // The HLS fixture's frames come out at 160x120, while the other videos are made at
                // the asked 176x144.
                QCOMPARE(QSize(stream.width, stream.height), hls ? QSize(160, 120) : QSize(176, 144));
            }
            if (stream.kind == MediaStreamKind::Audio) {
                QVERIFY(stream.sampleRate > 0);
                // Every fixture's sound here is expected to be mono.
                QCOMPARE(stream.channels, 1);
            }
        }
    }

    // A phone's portrait clip is stored sideways with a display matrix: both readings give the
    // turn that stands it upright, and the upright size ffmpeg's filters get.
    void aTurnedPictureIsRead_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QSize>("shown");
        // Every fixture is stored at 160x90. A quarter turn swaps the shown size to 90x160, and a
        // half turn keeps it.
        QTest::newRow("not turned") << "turned0.mp4" << 0 << QSize(160, 90);
        QTest::newRow("turned 90") << "turned90.mp4" << 90 << QSize(90, 160);
        QTest::newRow("turned 180") << "turned180.mp4" << 180 << QSize(160, 90);
        QTest::newRow("turned 270") << "turned270.mp4" << 270 << QSize(90, 160);
        // The same matrix in a QuickTime container must be read the same way as in MP4.
        QTest::newRow("turned 90, mov") << "turned90.mov" << 90 << QSize(90, 160);
    }
    void aTurnedPictureIsRead() {
        QFETCH(QString, name);
        QFETCH(int, rotation);
        QFETCH(QSize, shown);
        const QString file = MediaFixtures::makeRotatedVideo(path(name), rotation);
        // An empty path means the fixture could not attach a display matrix, and the test stops
        // there.
        QVERIFY2(!file.isEmpty(), "no display matrix could be written");
        // Stored sideways: the stream's own size is the stored one.
        QCOMPARE(MediaFixtures::probe(file, QStringLiteral("stream=width,height")),
                 QStringLiteral("width=160\nheight=90"));
        const MediaProbe inProcess = probeWith(ProbeMethod::InProcess, file);
        const MediaProbe ffprobe = probeWith(ProbeMethod::FFprobe, file);
        QVERIFY2(inProcess == ffprobe, qPrintable(QStringLiteral("in-process: ") + describe(inProcess) +
                                                  QStringLiteral("\nffprobe: ") + describe(ffprobe)));
        const std::optional<MediaStreamInfo> video = inProcess.firstStream(MediaStreamKind::Video);
        QVERIFY(video);
        // The stream keeps its stored size; only displaySize() applies the turn.
        QCOMPARE(QSize(video->width, video->height), QSize(160, 90));
        QCOMPARE(video->rotation, rotation);
        QCOMPARE(video->displaySize(), shown);
    }

    void theTurnOfADisplayMatrixAngle_data() {
        QTest::addColumn<double>("angle");
        QTest::addColumn<int>("rotation");
        QTest::newRow("none") << 0.0 << 0;
        // The angle counts counter-clockwise and the rotation is the clockwise turn, so a positive
        // 90 becomes 270 and -90 becomes 90.
        QTest::newRow("counter-clockwise 90") << 90.0 << 270;
        QTest::newRow("clockwise 90") << -90.0 << 90;
        QTest::newRow("half") << 180.0 << 180;
        QTest::newRow("half, other way") << -180.0 << 180;
        // Angles near a quarter snap to it: -89.7 gives 90. The row with 30 gives 0, so a tilt is
        // not read as a quarter turn.
        QTest::newRow("nearly a quarter") << -89.7 << 90;
        // 270 and -90 are the same turn, so both give 90.
        QTest::newRow("270") << 270.0 << 90;
        QTest::newRow("tilted") << 30.0 << 0;
    }
    void theTurnOfADisplayMatrixAngle() {
        QFETCH(double, angle);
        QFETCH(int, rotation);
        QCOMPARE(MediaStreamInfo::rotationOfDisplayMatrixAngle(angle), rotation);
    }

    // The whole matrix, as ffmpeg stands the frames upright with transpose, hflip and vflip:
    // a mirror is no half turn. Entries a, b / c, d of the first two rows.
    void theOrientationOfADisplayMatrix_data() {
        QTest::addColumn<QList<double>>("matrix");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("mirrored");
        // Rows give the entries a, b, c, d. Only their signs and which of them are non-zero decide
        // the result, as the fixed-point row shows.
        QTest::newRow("identity") << QList<double>{1, 0, 0, 1} << 0 << false;
        QTest::newRow("front camera (hflip)") << QList<double>{-1, 0, 0, 1} << 0 << true;
        // A vertical flip is read as a half turn plus a mirror, the way ffmpeg would undo it with
        // a rotation and an hflip.
        QTest::newRow("vflip") << QList<double>{1, 0, 0, -1} << 180 << true;
        QTest::newRow("half turn") << QList<double>{-1, 0, 0, -1} << 180 << false;
        QTest::newRow("clockwise quarter") << QList<double>{0, 1, -1, 0} << 90 << false;
        QTest::newRow("counter-clockwise quarter") << QList<double>{0, -1, 1, 0} << 270 << false;
        // A transpose has no pure turn: it is read as 270 with a mirror, and the anti-transpose as
        // 90 with a mirror.
        QTest::newRow("transpose") << QList<double>{0, 1, 1, 0} << 270 << true;
        QTest::newRow("anti-transpose") << QList<double>{0, -1, -1, 0} << 90 << true;
        // Entries in 16.16 fixed point, where 65536 is 1.0, read the same as the front camera's
        // -1, 0, 0, 1.
        QTest::newRow("fixed point") << QList<double>{-65536, 0, 0, 65536} << 0 << true;
        // A matrix of zeros carries no turn or mirror and is read as upright.
        QTest::newRow("empty") << QList<double>{0, 0, 0, 0} << 0 << false;
    }
    void theOrientationOfADisplayMatrix() {
        QFETCH(QList<double>, matrix);
        QFETCH(int, rotation);
        QFETCH(bool, mirrored);
        const MediaStreamInfo::Orientation orientation =
            MediaStreamInfo::orientationOfDisplayMatrix(matrix[0], matrix[1], matrix[2], matrix[3]);
        QCOMPARE(orientation.rotation, rotation);
        QCOMPARE(orientation.mirrored, mirrored);
    }

    // What players show of a picture, and where its media begin, the same in both readings: a
    // front camera's mirror, 4:3 pixels (turned too) and streams that begin 1.5 s after zero.
    void theShapeAndStartAreRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<qint64>("startMs");
        QTest::newRow("mirrored") << "mirrored" << 0 << true << QSize(160, 90) << qint64(0);
        QTest::newRow("anamorphic") << "anamorphic" << 0 << false << QSize(160, 90) << qint64(0);
        // The 120x90 source with 4:3 pixels shows as 160x90 (120 × 4/3). Turned a quarter, it
        // stands 90 wide and 120 tall with 3:4 pixels, and 90 × 3/4 = 67.5 rounds to 68, giving
        // 68x120.
        QTest::newRow("anamorphic 90") << "anamorphic90" << 90 << false << QSize(68, 120) << qint64(0);
        QTest::newRow("late start") << "late" << 0 << false << QSize(160, 90) << qint64(1500);
    }
    void theShapeAndStartAreRead() {
        QFETCH(QString, kind);
        QFETCH(int, rotation);
        QFETCH(bool, mirrored);
        QFETCH(QSize, shown);
        QFETCH(qint64, startMs);
        // Frames 120x90 stored with 4:3 pixels, which players widen to 160x90.
        const QString squeezed = QStringLiteral("testsrc=size=120x90:rate=10:duration=1,setsar=4/3");
        // Picks the fixture maker by the row's kind. Anything not named above falls to the
        // late-start video.
        const QString file =
            kind == QLatin1String("mirrored")
                ? MediaFixtures::makeMirroredVideo(path(kind + QStringLiteral(".mp4")))
            : kind == QLatin1String("anamorphic")
                ? MediaFixtures::makeRotatedVideo(path(kind + QStringLiteral(".mp4")), 0, squeezed)
            : kind == QLatin1String("anamorphic90")
                ? MediaFixtures::makeRotatedVideo(path(kind + QStringLiteral(".mp4")), 90, squeezed)
                : MediaFixtures::makeLateStartVideo(path(kind + QStringLiteral(".mp4")), 1.5, 1,
                                                    QStringLiteral("testsrc=size=160x90:rate=10"));
        QVERIFY(!file.isEmpty());
        const MediaProbe inProcess = probeWith(ProbeMethod::InProcess, file);
        const MediaProbe ffprobe = probeWith(ProbeMethod::FFprobe, file);
        QVERIFY2(inProcess == ffprobe, qPrintable(QStringLiteral("in-process: ") + describe(inProcess) +
                                                  QStringLiteral("\nffprobe: ") + describe(ffprobe)));
        // The rotation, mirror and shown size come from the first video stream. The start compared
        // below is the whole probe's, with 50 ms of slack.
        const std::optional<MediaStreamInfo> video = inProcess.firstVideo();
        QVERIFY(video);
        QCOMPARE(video->rotation, rotation);
        QCOMPARE(video->mirrored, mirrored);
        QCOMPARE(video->shownSize(), shown);
        // The earliest stream (the sound's priming may begin a little before the picture).
        QVERIFY2(qAbs(inProcess.startMs - startMs) <= 50, qPrintable(QString::number(inProcess.startMs)));
    }

    // Where a file's data ends, against the length it states: a file written as it was recorded
    // (no length in its header) lasts to its last packet, a slideshow's last frame lasts its
    // second, and a FLAC, WAV or MP3 cut behind a header that states its size ends where its
    // data does. A file that states nothing is read as it is.
    void whereTheDataEndsIsRead_data() {
        QTest::addColumn<QString>("command");  // writes "$out" with ffmpeg
        QTest::addColumn<double>("kept");      // the share of the file kept
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<qint64>("contentEndMs");      // -1: 0 expected
        QTest::addColumn<qint64>("statedDurationMs");  // -1: 0 expected
        const QString tone = QStringLiteral("-f lavfi -i sine=duration=2");
        const QString clip = QStringLiteral("-f lavfi -i testsrc=size=160x90:rate=10:duration=2 ") + tone;
        // Output goes to a pipe, so ffmpeg cannot seek back to write a Duration. The length must
        // come from the packets, and no stated length is expected.
        QTest::newRow("recorded WebM, no Duration")
            << clip + " -c:v libvpx -c:a libopus -shortest -f webm pipe:1 > \"$out\"" << 1.0 << qint64(2000)
            << qint64(2000) << qint64(-1);
        // Past the MiB read from the end: the demuxer finds the clusters there by itself.
        QTest::newRow("recorded WebM of several MiB, VP9")
            << "-f lavfi -i testsrc=size=640x360:rate=25:duration=6,noise=alls=80:allf=t -f lavfi -i "
               "sine=duration=6 -c:v "
               "libvpx-vp9 "
               "-deadline realtime -cpu-used 8 -b:v 8M -c:a libopus -shortest -f webm pipe:1 > \"$out\""
            << 1.0 << qint64(6000) << qint64(6000) << qint64(-1);
        // Eight frames at 1 fps: the data ends at 8000 ms only if the last frame is counted for
        // its whole second.
        QTest::newRow("WebM at 1 fps") << "-f lavfi -i testsrc=size=160x90:rate=1:duration=8 -c:v libvpx-vp9 "
                                          "-f webm \"$out\""
                                       << 1.0 << qint64(8000) << qint64(8000) << qint64(-1);
        // A whole FLAC's length comes from its header, so neither a separate data end nor a stated
        // length is expected.
        QTest::newRow("whole FLAC") << tone + " -f flac \"$out\"" << 1.0 << qint64(2000) << qint64(-1)
                                    << qint64(-1);
        // Noise, so that its frames fill the file evenly (a tone's hardly weigh against the header).
        QTest::newRow("FLAC cut at half") << "-f lavfi -i anoisesrc=duration=2:amplitude=0.3 -f flac \"$out\""
                                          << 0.5 << qint64(2000) << qint64(1000) << qint64(2000);
        QTest::newRow("streamed FLAC")
            << tone + " -f flac pipe:1 > \"$out\"" << 1.0 << qint64(2000) << qint64(-1) << qint64(-1);
        QTest::newRow("whole WAV") << tone + " -f wav \"$out\"" << 1.0 << qint64(2000) << qint64(-1)
                                   << qint64(-1);
        // Unlike the cut FLAC, a cut WAV's duration follows the data to 1000 ms, with the header's
        // 2000 ms kept as the stated length.
        QTest::newRow("WAV cut at half")
            << tone + " -f wav \"$out\"" << 0.5 << qint64(1000) << qint64(1000) << qint64(2000);
        // A writer that could not seek back leaves a size near 2 GiB (arecord to a pipe): no length.
        QTest::newRow("WAV with a placeholder size")
            << tone +
                   " -fflags +bitexact -flags:a +bitexact -map_metadata -1 -f wav \"$out\" && "
                   "printf '\\360\\377\\377\\177' | dd of=\"$out\" bs=1 seek=40 conv=notrunc 2>/dev/null"
            << 1.0 << qint64(2000) << qint64(-1) << qint64(-1);
        QTest::newRow("whole MP3 with an Info header")
            << tone + " -f mp3 \"$out\"" << 1.0 << qint64(2000) << qint64(-1) << qint64(-1);
        QTest::newRow("MP3 with an Info header cut at half")
            << tone + " -f mp3 \"$out\"" << 0.5 << qint64(2000) << qint64(1000) << qint64(2000);
        // Without the Info header nothing states a length, so the duration is what is left, 1000
        // ms.
        QTest::newRow("plain MP3 cut at half")
            << tone + " -write_xing 0 -f mp3 \"$out\"" << 0.5 << qint64(1000) << qint64(-1) << qint64(-1);
    }
    void whereTheDataEndsIsRead() {
        QFETCH(QString, command);
        QFETCH(double, kept);
        QFETCH(qint64, durationMs);
        QFETCH(qint64, contentEndMs);
        QFETCH(qint64, statedDurationMs);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("media"));
        // The file path is assigned to $out in single quotes, so each row's command can redirect
        // into it.
        QVERIFY(MediaFixtures::run(QStringLiteral("sh"),
                                   {"-c", "out='" + file + "'; ffmpeg -v error -y " + command}));
        // Cuts the file to the row's share of its bytes, for example 0.5 of a 40000-byte file
        // leaves 20000.
        if (kept < 1.0) {
            QFile media(file);
            QVERIFY(media.open(QIODevice::ReadWrite));
            QVERIFY(media.resize(qint64(double(media.size()) * kept)));
        }
        const MediaProbe probe = probeWith(ProbeMethod::InProcess, file);
        // Only the VP9 row has -b:v 8M. 2 << 20 binds before >, so it must exceed 2097152 bytes,
        // larger than the window read from the end.
        if (command.contains(QLatin1String("-b:v 8M"))) {
            QVERIFY2(QFileInfo(file).size() > 2 << 20, qPrintable(QString::number(QFileInfo(file).size())));
        }
        // A negative expectation means the field must be exactly 0; otherwise it may differ by up
        // to 150 ms.
        const auto near = [](qint64 read, qint64 wanted) {
            return wanted < 0 ? read == 0 : std::abs(read - wanted) <= 150;
        };
        const QString seen = QStringLiteral("%1 ms, data to %2 ms, stated %3 ms")
                                 .arg(probe.durationMs)
                                 .arg(probe.contentEndMs)
                                 .arg(probe.statedDurationMs);
        QVERIFY2(near(probe.durationMs, durationMs), qPrintable(seen));
        QVERIFY2(near(probe.contentEndMs, contentEndMs), qPrintable(seen));
        QVERIFY2(near(probe.statedDurationMs, statedDurationMs), qPrintable(seen));
    }

    // Pictures read as a video stream, but are no moving picture; a cover in a song is no
    // picture file.
    void picturesAreTold_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("picture");
        for (const char* name : {"still.gif", "still.png", "still.jpg", "still.webp", "still.bmp"}) {
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        }
        // Five frames of GIF still count as a picture, unlike five JPEG frames in an AVI.
        QTest::newRow("animated GIF") << "moving.gif" << true;
        QTest::newRow("MP4") << "clip.mp4" << false;
        QTest::newRow("MJPEG in AVI") << "motion.avi" << false;
        // A song that carries a cover image has a video stream but must not count as a picture.
        QTest::newRow("MP3 with a cover") << "cover.mp3" << false;
    }
    void picturesAreTold() {
        QFETCH(QString, name);
        QFETCH(bool, picture);
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        if (name == "cover.mp3") {
            QVERIFY(MediaFixtures::makeUserAudio(dir.path(), 1.0));
        } else if (name == "clip.mp4") {
            QVERIFY(!MediaFixtures::makeVideo(file, 1.0).isEmpty());
        } else {
            const bool still = name.startsWith(QLatin1String("still"));
            QStringList arguments{
                "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1"};
            // Stills get one frame and the moving files five.
            arguments << "-frames:v" << (still ? "1" : "5");
            if (name.endsWith(QLatin1String(".avi"))) {
                arguments << "-c:v"
                          << "mjpeg";
            }
            QVERIFY(MediaFixtures::run(QStringLiteral("ffmpeg"), arguments << file));
        }
        const MediaProbe probe = probeWith(ProbeMethod::InProcess, file);
        QVERIFY2(probe.streams.size() > 0, qPrintable(describe(probe)));
        // Both readings must agree on it, although no full comparison is made here.
        QCOMPARE(probe.isStillPicture(), picture);
        QCOMPARE(probeWith(ProbeMethod::FFprobe, file).isStillPicture(), picture);
    }

    // A copy that misses a part of its input keeps the timestamps around it: the in-process
    // reading of an MP4 finds the step, which the length alone never shows.
    void holesInACopyAreRead_data() {
        QTest::addColumn<bool>("segmentMissing");
        QTest::newRow("whole") << false;
        QTest::newRow("second segment missing") << true;
    }
    void holesInACopyAreRead() {
        QFETCH(bool, segmentMissing);
        QTemporaryDir dir;
        // After the removal, the copy below jumps from the first segment's end to the third's
        // start, about a second.
        QVERIFY(!MediaFixtures::makeHls(dir.filePath(QStringLiteral("hls")), 3.0, 1.0).isEmpty());
        if (segmentMissing) {
            QVERIFY(QFile::remove(dir.filePath(QStringLiteral("hls/seg_001.ts"))));
        }
        const QString copy = dir.filePath(QStringLiteral("copy.mp4"));
        // -c copy keeps the input timestamps, so a missing segment stays as a step rather than
        // being closed up.
        QVERIFY(MediaFixtures::run(QStringLiteral("ffmpeg"), {"-nostdin", "-v", "quiet", "-i",
                                                              dir.filePath(QStringLiteral("hls/index.m3u8")),
                                                              "-c", "copy", "-y", copy}));
        const MediaProbe probe = probeWith(ProbeMethod::InProcess, copy);
        QVERIFY2(probe.durationMs > 2500, qPrintable(describe(probe)));
        for (const MediaStreamInfo& stream : probe.streams) {
            // Between packets a step stays under 100 ms in either case.
            QVERIFY(stream.typicalStepMs > 0 && stream.typicalStepMs < 100);
            if (segmentMissing) {
                // The gap must be about one segment long, between 900 and 1200 ms, and sit about
                // 1000 ms in, where the second segment would have begun.
                QVERIFY2(stream.largestStepMs >= 900 && stream.largestStepMs < 1200,
                         qPrintable(QString::number(stream.largestStepMs)));
                QVERIFY2(std::abs(stream.largestStepAtMs - 1000) < 100,
                         qPrintable(QString::number(stream.largestStepAtMs)));
            } else {
                QVERIFY2(stream.largestStepMs < 100, qPrintable(QString::number(stream.largestStepMs)));
            }
        }
    }

    void unreadableFilesAreRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<ProbeMethod>("method");
        // The data function makes its own fixture in the shared folder, since it runs before any
        // test row.
        const QString clip = MediaFixtures::makeVideo(path(QStringLiteral("whole.mp4")), 1.0, 160, 120);
        QFile file(clip);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        QVERIFY(whole.size() > 1000);
        QByteArray garbage;
        // Deterministic bytes with values 0 to 250, the same on every run, so the row always
        // probes the same content.
        for (int i = 0; i < 4096; ++i) {
            garbage.append(char((i * 7919 + 13) % 251));
        }
        // Every broken input is tried with both methods; the suffix keeps the row names apart.
        for (const ProbeMethod method : {ProbeMethod::InProcess, ProbeMethod::FFprobe}) {
            const char* suffix = method == ProbeMethod::InProcess ? "" : ", ffprobe";
            QTest::addRow("empty%s", suffix) << QByteArray() << method;
            QTest::addRow("garbage%s", suffix) << garbage << method;
            // The cut falls at half the bytes, so the probe meets a container broken off mid-file.
            QTest::addRow("first half of an mp4%s", suffix) << whole.left(whole.size() / 2) << method;
            QTest::addRow("text named mp4%s", suffix) << QByteArray("not a video\n") << method;
        }
    }

    void unreadableFilesAreRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(ProbeMethod, method);
        // Every row rewrites the same path, truncating whatever the previous row left.
        const QString file = path(QStringLiteral("broken.mp4"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        const std::optional<QString> failure = failureOf(method, file);
        QVERIFY2(failure.has_value(), "read as media");
        // The message must name the file, so a user can tell which input failed.
        QVERIFY2(failure->contains(file), qPrintable(*failure));
    }

    // A server that never answers: the read gives up after the probe's time limit, and at once
    // when the application ends, instead of holding a worker thread.
    void aStalledUrlGivesUp_data() {
        QTest::addColumn<bool>("endAll");
        QTest::newRow("time limit") << false;
        QTest::newRow("application ends") << true;
    }

    void aStalledUrlGivesUp() {
        QFETCH(bool, endAll);
        TestHttpServer server;
        QVERIFY(server.listen());
        TestHttpResponse never;
        // A delay of -1 leaves the request unanswered.
        never.delayMs = -1;
        server.routeResponse("GET", QStringLiteral("/stalled.mp4"), never);
        FFmpegSessionManager manager;
        // With endAll, the limit is ten minutes, so only endAll() can finish the probe within the
        // ten-second wait below.
        manager.setProbeTimeout(std::chrono::milliseconds(endAll ? 600000 : 300));
        std::optional<QString> failure;
        bool done = false;
        auto probing = [&]() -> QCoro::Task<> {
            try {
                co_await manager.probe(server.url(QStringLiteral("/stalled.mp4")));
            } catch (const AppException& error) {
                failure = error.message();
            }
            done = true;
        };
        auto task = probing();
        // Waits until the request reaches the server, so the probe is known to be blocked on it.
        QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(QStringLiteral("/stalled.mp4")), 1, 10000);
        if (endAll) {
            // Still running 200 ms after the request arrived shows the long limit has not fired
            // yet.
            QTest::qWait(200);
            QVERIFY(!done);
            manager.endAll();
        }
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(failure.has_value());
        // Both ways of giving up report the same message.
        QVERIFY2(failure->contains(QLatin1String("Media cannot be read")), qPrintable(*failure));
    }

    // The libraries found at run time are used only when their structures are at least what
    // the headers lay out: same major version and no older, for each of the three.
    void libraryVersionsAgainstTheHeaders_data() {
        QTest::addColumn<LibraryVersions>("runtime");
        QTest::addColumn<bool>("usable");
        const LibraryVersions built = builtWith();
        QTest::newRow("same") << built << true;
        // A newer minor or micro within the same major is accepted.
        QTest::newRow("newer minor") << LibraryVersions{version(59, 30, 0), built.codec, built.util} << true;
        QTest::newRow("newer micro") << LibraryVersions{built.format, built.codec, version(57, 28, 101)}
                                     << true;
        // Any field older than the headers', down to a micro below (57.28.99), makes the set
        // unusable.
        QTest::newRow("older format minor")
            << LibraryVersions{version(59, 16, 100), built.codec, built.util} << false;
        QTest::newRow("older codec minor")
            << LibraryVersions{built.format, version(59, 18, 100), built.util} << false;
        QTest::newRow("older util micro")
            << LibraryVersions{built.format, built.codec, version(57, 28, 99)} << false;
        // A major change on either side is refused, newer as well as older.
        QTest::newRow("newer major") << LibraryVersions{version(60, 3, 100), built.codec, built.util}
                                     << false;
        QTest::newRow("older major") << LibraryVersions{version(58, 76, 100), built.codec, built.util}
                                     << false;
        // A default-constructed set, as when the versions could not be read, is refused.
        QTest::newRow("not read") << LibraryVersions{} << false;
    }
    void libraryVersionsAgainstTheHeaders() {
        QFETCH(LibraryVersions, runtime);
        QFETCH(bool, usable);
        QCOMPARE(MediaProbeReader::isCompatible(runtime, builtWith()), usable);
    }

    // The libraries installed here are the ones the headers came with: the in-process reader
    // is used.
    void theInstalledLibrariesAreUsed() { QVERIFY(MediaProbeReader::isAvailable()); }

    // The libraries' log level is one setting for the whole process: a probe never switches it,
    // also not to quieten the end-of-file reading of a Matroska file.
    void aProbeLeavesTheLogLevelAlone() {
        // Matroska is used because its reading checks the file's end, which the assertion on
        // contentEndMs below confirms.
        const QString clip = MediaFixtures::makeVideo(path(QStringLiteral("level.mkv")), 1.0, 160, 120);
        QVERIFY(!clip.isEmpty());
        // This probe must come first: RTLD_NOLOAD only finds a library already loaded, and does
        // not load it.
        probeWith(ProbeMethod::InProcess, clip);  // loads the libraries
        const QByteArray name =
            "libavutil.so." + QByteArray::number(MediaProbeReader::headerVersions().util >> 16);
        void* library = dlopen(name.constData(), RTLD_NOW | RTLD_NOLOAD);
        QVERIFY2(library, name.constData());
        const auto getLevel = reinterpret_cast<int (*)()>(dlsym(library, "av_log_get_level"));
        const auto setLevel = reinterpret_cast<void (*)(int)>(dlsym(library, "av_log_set_level"));
        QVERIFY(getLevel && setLevel);
        const int before = getLevel();
        const int warning = 24;  // AV_LOG_WARNING
        // Sets a level the probe would have to change to quieten the reading, then reads it back
        // after the probe.
        setLevel(warning);
        const MediaProbe probe = probeWith(ProbeMethod::InProcess, clip);
        const int after = getLevel();
        // Puts back the level found before the test, so later tests see the process as they would
        // have.
        setLevel(before);
        dlclose(library);
        // Without the end being read, an unchanged level would prove nothing.
        QVERIFY(probe.contentEndMs > 0);  // the end of the file was read
        QCOMPARE(after, warning);
    }

    // Only the web protocols are opened for a URL, also by a playlist that names others.
    void aPlaylistCannotReachLocalFiles() {
        const QString secret = MediaFixtures::makeVideo(path(QStringLiteral("private/secret.mp4")), 1.0);
        QVERIFY(!secret.isEmpty());
        TestHttpServer server;
        QVERIFY(server.listen());
        const QByteArray playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nfile://" +
                                    QFile::encodeName(secret) + "\n#EXT-X-ENDLIST\n";
        server.routeResponse("GET", QStringLiteral("/list.m3u8"), TestHttpResponse::text(playlist));
        // The playlist itself comes over HTTP, but probing it must fail rather than follow the
        // file entry.
        const std::optional<QString> failure =
            failureOf(ProbeMethod::InProcess, server.url(QStringLiteral("/list.m3u8")));
        QVERIFY2(failure.has_value(), "a local file was read through a playlist");
    }
};

// Runs the tests under a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(TestMediaProbe)
#include "tst_media_probe.moc"
