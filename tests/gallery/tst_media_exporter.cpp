/*
 * Tests GalleryMediaExporter at three depths: its pure helpers (format tables, format detection,
 * level interpolation, duration text, overlay placement and full argument lists), scripted runs
 * through FakeFFmpegRunner, and runs of real ffmpeg whose results are read back with ffprobe
 * through MediaFixtures. The scripted runs check how output and work files are named, how a name
 * already taken is skipped, how WorkFileLocks holds work files, how failures turn into messages,
 * and what cancelling does. Every exporter is given an Environment whose temporary directory is
 * m_out, so leftovers() sees exactly what a run left behind. cleanup() empties m_out after each
 * test row. initTestCase() builds the media fixtures once in m_media and sets the English locale,
 * which the message comparisons depend on.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <tuple>

#include "features/gallery/data/gallery_media_exporter.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "platform/core/app_exception.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "platform/files/work_file_locks.h"
#include "support/await_task.h"
#include "support/fake_ffmpeg_runner.h"
#include "support/media_fixtures.h"

using namespace std::chrono_literals;
using Kind = GalleryMediaKind;
using Position = GalleryWatermarkPosition;

// These declarations let QTest::addColumn and QFETCH carry these types through data rows; without
// them the typed columns below would not compile.
Q_DECLARE_METATYPE(GalleryMediaKind)
Q_DECLARE_METATYPE(GalleryWatermarkPosition)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {
// Splits on single spaces and drops empty pieces, so an expected list can be written as one
// string: "MP4.mp4 AVI.avi" gives {"MP4.mp4", "AVI.avi"}.
QStringList split(const char* text) {
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Builds a fake probe of 2000 ms holding one stream of the given kind. FakeFFmpegRunner hands it
// back for a registered path, so the exporter's check of the written file finds a stream of the
// expected kind; the "no stream of the kind" failure row leaves it unregistered.
MediaProbe probeWith(MediaStreamKind kind) {
    MediaProbe probe;
    probe.durationMs = 2000;
    MediaStreamInfo stream;
    stream.kind = kind;
    probe.streams << stream;
    return probe;
}

// Takes the text after the first '=' of MediaFixtures::probe's answer, reads it as seconds and
// rounds it to milliseconds: an answer ending "=2.016" gives 2016.
qint64 probedMs(const QString& path) {
    return qRound64(MediaFixtures::probe(path).section('=', 1).toDouble() * 1000.0);
}

// Awaits an export and notes in `canceled` whether it ended as the exporter's own cancel.
QCoro::Task<> watchForCancel(QCoro::Task<QString> task, std::shared_ptr<bool> canceled) {
    // Only GalleryMediaExportException is caught here; any other exception travels on to whoever
    // awaits this task. A successful export leaves the flag at its starting false.
    try {
        co_await std::move(task);
    } catch (const GalleryMediaExportException& error) {
        *canceled = error.canceled() && error.message() == "Export canceled.";
    }
}

// Awaits an export and adds its answer to `answers` (or "failed: " and the exporter's words).
QCoro::Task<> collect(QCoro::Task<QString> task, std::shared_ptr<QStringList> answers) {
    // The list is shared because several collectors run at once; entries arrive in the order the
    // runs finish, so callers sort before comparing.
    try {
        answers->append(co_await std::move(task));
    } catch (const GalleryMediaExportException& error) {
        answers->append(QStringLiteral("failed: ") + error.message());
    }
}

// Prepends "-y" (overwrite the target) and "-v error" (quiet logging) to every fixture command and
// answers whether MediaFixtures::run succeeded.
bool makeFixture(const QStringList& arguments) {
    return MediaFixtures::run("ffmpeg", QStringList{"-y", "-v", "error"} + arguments);
}

}  // namespace

// QtTest suite for GalleryMediaExporter. Each private slot is a test, and each "_data" slot feeds
// the test of the same name one row at a time.
class TestGalleryMediaExporter : public QObject {
    Q_OBJECT

private:
    // Holds the fixtures made once in initTestCase; it lives for the whole run and is never
    // emptied between tests.
    QTemporaryDir m_media;
    // The exporter's temporary directory, where outputs and work files land; cleanup() empties it
    // after every test row.
    QTemporaryDir m_out;
    // Paths of the two base fixtures, a 2 s 160x120 video with sound and a 2 s MP3, made in
    // initTestCase.
    QString m_video;
    QString m_audio;

    // The lambda captures the path by value, so the Environment holds no pointer into the test
    // object. A clock is set only for a positive nowMs; tests that assert exact names pass a fixed
    // time, so 1'700'000'000'123 leads to names such as "no_audio_1700000000123.mkv", while a zero
    // leaves the exporter's default clock in place.
    GalleryMediaExporter::Environment environment(qint64 nowMs = 0) const {
        GalleryMediaExporter::Environment env;
        const QString out = m_out.path();
        env.temporaryDir = [out] { return out; };
        if (nowMs > 0) {
            env.nowMs = [nowMs] { return nowMs; };
        }
        return env;
    }

    // Plain files only, given as names and sorted by name, which is QDir's default order; tests
    // compare this against sorted expected lists.
    QStringList leftovers() const { return QDir(m_out.path()).entryList(QDir::Files); }

    // Removes every file named by leftovers(); a failed removal is ignored and would show up in
    // the next test's leftovers check.
    void clearOut() {
        for (const QString& name : leftovers()) {
            QFile::remove(QDir(m_out.path()).filePath(name));
        }
    }

    // Runs one tool of an exporter over real ffmpeg, as the gallery's menu does: "trim" keeps
    // 0.5 s to 1.5 s, "watermark" lays a small picture in the centre, the others export in
    // `format`. Answers the output's path, or empty with the exporter's words in `failure`.
    QString runTool(const QString& input, Kind kind, const QString& tool, const QString& format, double level,
                    QString* failure) {
        // A real session manager, so the export spawns ffmpeg itself instead of going through the
        // fake runner.
        FFmpegSessionManager manager;
        GalleryMediaExporter exporter(manager, environment());
        try {
            // The span from 500 ms to 1500 ms keeps one second of a 2 s fixture; format and level
            // are not used for a trim.
            if (tool == "trim") {
                return awaitTask(exporter.trim(input, kind, 500ms, 1500ms));
            }
            if (tool == "watermark") {
                // The overlay image is made fresh on each call at 40x20 pixels; the same path is
                // written again each time.
                const QString overlay = MediaFixtures::makeImage(m_media.filePath("wm.png"), 40, 20);
                return awaitTask(exporter.watermarkVideo(input, overlay, Position::center));
            }
            // Any other tool name, such as "convert", is a plain conversion; "compress" and
            // "removeAudio" only switch on the matching flag, and the level matters only when
            // compressing.
            return awaitTask(
                exporter.exportMedia(input, kind, format, level, tool == "compress", tool == "removeAudio"));
        } catch (const GalleryMediaExportException& error) {
            *failure = error.message();
            // The empty path tells the caller to read `failure`; any exception of another type
            // escapes to QtTest and fails the test.
            return {};
        }
    }

private Q_SLOTS:
    // Runs once before all tests. A QVERIFY failing here ends the whole run, since most of the
    // real-run tests read these fixtures.
    void initTestCase() {
        m_video = MediaFixtures::makeVideo(m_media.filePath("clip.mp4"), 2.0, 160, 120, true);
        m_audio = MediaFixtures::makeAudio(m_media.filePath("song.mp3"), 2.0);
        QVERIFY2(!m_video.isEmpty() && !m_audio.isEmpty(), "ffmpeg could not make the fixtures");
        // Exporter messages are compared with English text below, so the locale has to be fixed
        // before any test runs.
        LocaleController::instance().setLocale(QStringLiteral("en"));
        // Media shaped like a user's own: a mono 8 kHz WAV, 5.1 AAC, an MP3 with a cover and
        // tags, an Opus-only WebM, an MP4 without sound.
        QVERIFY(MediaFixtures::makeUserAudio(m_media.path(), 2.0));
        QVERIFY(MediaFixtures::makeShapedAudio(m_media.path(), 2.0));
        // A 2 s 440 Hz sine source whose %1 is the sample rate; it is filled with 48000 for the
        // Opus fixture.
        const QString sine = "sine=frequency=440:sample_rate=%1:duration=2";
        // An Opus-only WebM, used by realAudioOnlyWebm to check that a .webm holding only sound is
        // treated as audio.
        QVERIFY(makeFixture({"-f", "lavfi", "-i", sine.arg(48000), "-c:a", "libopus", "-b:a", "64k",
                             m_media.filePath("voice.webm")}));
        // The final false asks for a video without a sound track, the input of
        // realVideoWithoutAudio.
        QVERIFY(!MediaFixtures::makeVideo(m_media.filePath("silent.mp4"), 2.0, 160, 120, false).isEmpty());
        QVERIFY(MediaFixtures::makeOrdinaryAudio(m_media.path(), 2.0));
        // A mono 32 kb/s MP3 of noise; realCompressionNeverGrows expects compressing it to gain
        // nothing.
        QVERIFY(makeFixture({"-f", "lavfi", "-i", "anoisesrc=sample_rate=48000:amplitude=0.2:duration=2",
                             "-ac", "1", "-c:a", "libmp3lame", "-b:a", "32k", m_media.filePath("tiny.mp3")}));
    }

    // Runs after each test function and after each data row, so every row starts with an empty
    // output directory.
    void cleanup() { clearOut(); }

    // Checks the order of both format tables as well as their contents, since the first row of
    // each table is the fallback that detectCurrentFormat answers. AAC and M4A share the .m4a
    // extension.
    void formatTables() {
        QStringList video;
        for (const auto& [key, ext] : GalleryMediaExporter::formats(Kind::video)) {
            video << key + ext;
        }
        QCOMPARE(video, split("MP4.mp4 AVI.avi MOV.mov FLV.flv 3GP.3gp WEBM.webm MKV.mkv"));
        QStringList audio;
        for (const auto& [key, ext] : GalleryMediaExporter::formats(Kind::audio)) {
            audio << key + ext;
        }
        QCOMPARE(audio, split("MP3.mp3 WAV.wav AAC.m4a M4A.m4a OGG.ogg FLAC.flac"));
    }

    // Rows for detectCurrentFormat. The extension is matched without regard to case ("MOV"), and
    // only the part after the last dot counts ("a.b.webm"). A .m4a file reports AAC, the first
    // table row with that extension. An unknown extension, a missing one, or one from the other
    // kind's table falls back to MP4 for video and MP3 for audio, and ".aac" falls back because no
    // row uses it.
    void detectCurrentFormat_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("format");
        QTest::newRow("MOV upper") << "/x/clip.MOV" << Kind::video << "MOV";
        QTest::newRow("webm") << "/x/a.b.webm" << Kind::video << "WEBM";
        QTest::newRow("m4a is AAC") << "/x/song.m4a" << Kind::audio << "AAC";
        QTest::newRow("M4A upper is AAC") << "/x/song.M4A" << Kind::audio << "AAC";
        QTest::newRow("aac stands in no row") << "/x/song.aac" << Kind::audio << "MP3";
        QTest::newRow("video without dot") << "/x/clip" << Kind::video << "MP4";
        QTest::newRow("audio without dot") << "/x/song" << Kind::audio << "MP3";
        QTest::newRow("audio extension as video") << "/x/song.mp3" << Kind::video << "MP4";
    }
    void detectCurrentFormat() {
        QFETCH(QString, path);
        QFETCH(Kind, kind);
        QFETCH(QString, format);
        QCOMPARE(GalleryMediaExporter::detectCurrentFormat(path, kind), format);
    }

    // Rows for lerpInt, which goes from a to b by level and rounds half away from zero, answering
    // text. 23 + (34 - 23) * 0.55 = 29.05 gives "29"; 32 + 10 * 0.55 = 37.5 gives "38"; 128 - 64 *
    // 0.55 = 92.8 gives "93"; 44100 - 22050 * 0.55 = 31972.5 gives "31973"; 10 - 0.5 = 9.5 gives
    // "10"; 0 - 1.5 = -1.5 gives "-2".
    void lerpInt_data() {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<double>("level");
        QTest::addColumn<QString>("value");
        QTest::newRow("crf 0") << 23 << 34 << 0.0 << "23";
        QTest::newRow("crf 1") << 23 << 34 << 1.0 << "34";
        QTest::newRow("crf .55") << 23 << 34 << 0.55 << "29";
        QTest::newRow("vp9 .55 half up") << 32 << 42 << 0.55 << "38";
        QTest::newRow("audio .55") << 128 << 64 << 0.55 << "93";
        QTest::newRow("flac rate .55 half away") << 44100 << 22050 << 0.55 << "31973";
        QTest::newRow("flac level .55") << 5 << 12 << 0.55 << "9";
        QTest::newRow("falling half") << 10 << 9 << 0.5 << "10";
        QTest::newRow("negative half away from zero") << 0 << -3 << 0.5 << "-2";
    }
    void lerpInt() {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(double, level);
        QFETCH(QString, value);
        QCOMPARE(GalleryMediaExporter::lerpInt(a, b, level), value);
    }

    // Rows for the HH:MM:SS.mmm text handed to ffmpeg. Sub-millisecond digits are cut, not rounded
    // (2'499'999 µs gives 02.499). Hours do not wrap at 99 (360'000'000'000 µs gives
    // "100:00:00.000"). 3'723'004'000 µs is 3723.004 s, which is 1 h 2 min 3.004 s.
    void formatDuration_data() {
        QTest::addColumn<qint64>("us");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00:00.000";
        QTest::newRow("1.5 s") << qint64(1'500'000) << "00:00:01.500";
        QTest::newRow("truncated") << qint64(2'499'999) << "00:00:02.499";
        QTest::newRow("1h2m3.004") << qint64(3'723'004'000) << "01:02:03.004";
        QTest::newRow("100 h") << qint64(360'000'000'000) << "100:00:00.000";
    }
    void formatDuration() {
        QFETCH(qint64, us);
        QFETCH(QString, text);
        QCOMPARE(GalleryMediaExporter::formatFfmpegDuration(std::chrono::microseconds(us)), text);
    }

    // Overlay positions as ffmpeg overlay expressions, where W and H are the main frame and w and
    // h the overlay. Edges sit 40 pixels in, and centred axes use (W-w)/2 or (H-h)/2.
    void overlay_data() {
        QTest::addColumn<Position>("position");
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::newRow("topLeft") << Position::topLeft << "40"
                                 << "40";
        QTest::newRow("topCenter") << Position::topCenter << "(W-w)/2"
                                   << "40";
        QTest::newRow("topRight") << Position::topRight << "W-w-40"
                                  << "40";
        QTest::newRow("centerLeft") << Position::centerLeft << "40"
                                    << "(H-h)/2";
        QTest::newRow("center") << Position::center << "(W-w)/2"
                                << "(H-h)/2";
        QTest::newRow("centerRight") << Position::centerRight << "W-w-40"
                                     << "(H-h)/2";
        QTest::newRow("bottomLeft") << Position::bottomLeft << "40"
                                    << "H-h-40";
        QTest::newRow("bottomCenter") << Position::bottomCenter << "(W-w)/2"
                                      << "H-h-40";
        QTest::newRow("bottomRight") << Position::bottomRight << "W-w-40"
                                     << "H-h-40";
    }
    void overlay() {
        QFETCH(Position, position);
        QFETCH(QString, x);
        QFETCH(QString, y);
        QCOMPARE(GalleryMediaExporter::watermarkOverlayXY(position), std::make_pair(x, y));
    }

    // The filter turns the second input into RGBA labelled wm, lays it over the first input's
    // video at the position's x and y, and converts the result to yuv420p as vout. The position
    // text is the enum value's name qualified by its type.
    void watermarkFilterAndText() {
        QCOMPARE(GalleryMediaExporter::watermarkFilter(Position::topLeft),
                 "[1:v]format=rgba[wm];[0:v][wm]overlay=x='40':y='40':format=auto,format=yuv420p[vout]");
        QCOMPARE(galleryWatermarkPositionText(Position::bottomCenter),
                 "GalleryWatermarkPosition.bottomCenter");
    }

    // Rows for exportArguments. `v` and `tail` frame every re-encoding video row: the first video
    // stream is mapped, and audio is mapped with "0:a?", which ffmpeg treats as optional, so an
    // input without sound still converts. Without compress the level is ignored ("convert MP4" at
    // 0.9 still gets crf 23). With compress it drives lerpInt: at 0.55, crf 29 and 93k come from
    // the lerpInt rows, and 1.2 is clamped to 1, giving crf 34 and 64k.
    void exportArguments_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("level");
        QTest::addColumn<bool>("compress");
        QTest::addColumn<bool>("removeAudio");
        QTest::addColumn<QString>("arguments");
        const char* v = "-y -i IN -map 0:v:0 -pix_fmt yuv420p ";
        const char* tail = " -avoid_negative_ts make_zero -shortest";
        auto video = [&](const char* codec, const char* audio) {
            return QString::fromUtf8(v) + codec + " -map 0:a? " + audio + tail;
        };
        QTest::newRow("convert MP4 ignores level")
            << Kind::video << "MP4" << 0.9 << false << false
            << video("-c:v libx264 -preset fast -crf 23 -movflags +faststart -f mp4", "-c:a aac -b:a 128k");
        QTest::newRow("compress MP4 .55")
            << Kind::video << "MP4" << 0.55 << true << false
            << video("-c:v libx264 -preset fast -crf 29 -movflags +faststart -f mp4", "-c:a aac -b:a 93k");
        QTest::newRow("compress MP4 1.2 clamps")
            << Kind::video << "MP4" << 1.2 << true << false
            << video("-c:v libx264 -preset fast -crf 34 -movflags +faststart -f mp4", "-c:a aac -b:a 64k");
        QTest::newRow("AVI") << Kind::video << "AVI" << 0.0 << false << false
                             << video("-c:v mpeg4 -q:v 5 -f avi", "-c:a libmp3lame -b:a 128k");
        QTest::newRow("MOV") << Kind::video << "MOV" << 0.0 << false << false
                             << video("-c:v libx264 -preset fast -crf 23 -movflags +faststart -f mov",
                                      "-c:a aac -b:a 128k");
        QTest::newRow("FLV 1") << Kind::video << "FLV" << 1.0 << true << false
                               << video("-c:v flv1 -b:v 700k -f flv", "-c:a libmp3lame -ar 44100 -b:a 64k");
        QTest::newRow("3GP .55") << Kind::video << "3GP" << 0.55 << true << false
                                 << video("-c:v mpeg4 -q:v 7 -r 24 -f 3gp", "-c:a aac -b:a 70k");
        // crf 38 is lerpInt(32, 42, 0.55), the same figure as the "vp9 .55 half up" row.
        QTest::newRow("WEBM .55") << Kind::video << "WEBM" << 0.55 << true << false
                                  << video("-c:v libvpx-vp9 -b:v 0 -crf 38 -deadline good -row-mt 1 -f webm",
                                           "-c:a libopus -b:a 93k");
        QTest::newRow("MKV") << Kind::video << "MKV" << 0.0 << false << false
                             << video("-c:v libx264 -preset fast -crf 23 -f matroska", "-c:a aac -b:a 128k");
        // Removing audio copies the video stream untouched and adds -an, so no pixel format, audio
        // codec or -shortest appear, and the level has no effect.
        QTest::newRow("remove audio MKV")
            << Kind::video << "MKV" << 0.55 << false << true
            << "-y -i IN -map 0:v:0 -c:v copy -f matroska -an -avoid_negative_ts make_zero";
        QTest::newRow("remove audio MP4")
            << Kind::video << "MP4" << 0.0 << false << true
            << "-y -i IN -map 0:v:0 -c:v copy -movflags +faststart -f mp4 -an -avoid_negative_ts make_zero";
        QTest::newRow("remove audio MOV")
            << Kind::video << "MOV" << 0.0 << false << true
            << "-y -i IN -map 0:v:0 -c:v copy -movflags +faststart -f mov -an -avoid_negative_ts make_zero";
        QTest::newRow("remove audio 3GP")
            << Kind::video << "3GP" << 0.0 << false << true
            << "-y -i IN -map 0:v:0 -c:v copy -f 3gp -an -avoid_negative_ts make_zero";
        // A plain MP3 conversion gets 320k whatever the level; only compression reads it.
        QTest::newRow("convert MP3") << Kind::audio << "MP3" << 0.5 << false << false
                                     << "-y -i IN -vn -acodec libmp3lame -ab 320k -f mp3";
        QTest::newRow("convert WAV") << Kind::audio << "WAV" << 0.0 << false << false
                                     << "-y -i IN -vn -acodec pcm_s16le -f wav";
        QTest::newRow("convert AAC") << Kind::audio << "AAC" << 0.0 << false << false
                                     << "-y -i IN -vn -acodec aac -ab 256k -f ipod";
        QTest::newRow("convert M4A") << Kind::audio << "M4A" << 0.0 << false << false
                                     << "-y -i IN -vn -acodec aac -ab 256k -f ipod";
        QTest::newRow("convert OGG") << Kind::audio << "OGG" << 0.0 << false << false
                                     << "-y -i IN -vn -acodec libvorbis -ab 192k -f ogg";
        QTest::newRow("convert FLAC")
            << Kind::audio << "FLAC" << 0.0 << false << false << "-y -i IN -vn -acodec flac -f flac";
        // Audio compression switches from -ab to -b:a and always adds "-ac 1", so every compressed
        // audio output is mono.
        QTest::newRow("compress MP3 .55") << Kind::audio << "MP3" << 0.55 << true << false
                                          << "-y -i IN -vn -acodec libmp3lame -b:a 142k -ac 1 -f mp3";
        QTest::newRow("compress AAC .55") << Kind::audio << "AAC" << 0.55 << true << false
                                          << "-y -i IN -vn -acodec aac -b:a 146k -ac 1 -f ipod";
        QTest::newRow("compress OGG 1") << Kind::audio << "OGG" << 1.0 << true << false
                                        << "-y -i IN -vn -acodec libvorbis -b:a 48k -ac 1 -f ogg";
        QTest::newRow("compress WAV .55") << Kind::audio << "WAV" << 0.55 << true << false
                                          << "-y -i IN -vn -acodec pcm_s16le -ar 28645 -ac 1 -f wav";
        // The FLAC compression level 9 and rate 31973 match the "flac level .55" and "flac rate
        // .55" rows of lerpInt.
        QTest::newRow("compress FLAC .55")
            << Kind::audio << "FLAC" << 0.55 << true << false
            << "-y -i IN -vn -acodec flac -compression_level 9 -ar 31973 -ac 1 -f flac";
    }
    // The expected text is split on single spaces, so no argument in these rows may contain a
    // space; "IN" stands for the input path.
    void exportArguments() {
        QFETCH(Kind, kind);
        QFETCH(QString, format);
        QFETCH(double, level);
        QFETCH(bool, compress);
        QFETCH(bool, removeAudio);
        QFETCH(QString, arguments);
        QCOMPARE(GalleryMediaExporter::exportArguments("IN", kind, format, level, compress, removeAudio),
                 arguments.split(QLatin1Char(' ')));
    }

    // The trim seeks with -ss placed before -i and keeps -t = end - start: 4000 ms - 1500 ms =
    // 2500 ms, giving "00:00:02.500". The codec follows the input's extension at level 0, so .webm
    // gets VP9 at crf 32 with 128k Opus.
    void trimAndWatermarkArguments() {
        QCOMPARE(GalleryMediaExporter::trimArguments("/a/clip.webm", Kind::video, 1500ms, 4000ms),
                 QString("-y -ss 00:00:01.500 -t 00:00:02.500 -i /a/clip.webm -map 0:v:0 -pix_fmt yuv420p "
                         "-c:v libvpx-vp9 -b:v 0 -crf 32 -deadline good -row-mt 1 -f webm -map 0:a? "
                         "-c:a libopus -b:a 128k -avoid_negative_ts make_zero -shortest")
                     .split(' '));
        // An .m4a input is detected as AAC, so the trim writes the ipod muxer; 61'250 ms becomes
        // "00:01:01.250".
        QCOMPARE(
            GalleryMediaExporter::trimArguments("/a/song.m4a", Kind::audio, 0ms, 61'250ms),
            QString("-y -ss 00:00:00.000 -t 00:01:01.250 -i /a/song.m4a -vn -acodec aac -ab 256k -f ipod")
                .split(' '));
        // The input path contains a space, and the expected list keeps it as one argument. The
        // .mkv input gives a matroska output with libx264 at crf 23.
        const QStringList watermark =
            GalleryMediaExporter::watermarkArguments("/a/my clip.mkv", "/t/wm.png", Position::bottomRight);
        QCOMPARE(watermark,
                 QStringList({"-y",
                              "-i",
                              "/a/my clip.mkv",
                              "-i",
                              "/t/wm.png",
                              "-filter_complex",
                              "[1:v]format=rgba[wm];[0:v][wm]overlay=x='W-w-40':y='H-h-40':format=auto,"
                              "format=yuv420p[vout]",
                              "-map",
                              "[vout]",
                              "-map",
                              "0:a?",
                              "-c:v",
                              "libx264",
                              "-preset",
                              "fast",
                              "-crf",
                              "23",
                              "-f",
                              "matroska",
                              "-c:a",
                              "aac",
                              "-b:a",
                              "128k",
                              "-avoid_negative_ts",
                              "make_zero",
                              "-shortest"}));
    }

    // The run names its files after the tag and the time, passes the work file last and
    // leaves only the output behind. A file under the name (another instance's result not yet
    // saved) is not its to replace: the run takes the next millisecond's name.
    void runNamesAndKeepsAFileThere() {
        FakeFFmpegRunner runner;
        // A fixed clock, so every name below can be spelled out in advance.
        const qint64 now = 1'700'000'000'123;
        GalleryMediaExporter exporter(runner, environment(now));
        // A file already sitting under the first candidate name; it must survive the run
        // unchanged.
        const QString taken = m_out.filePath("no_audio_1700000000123.mkv");
        // The work file takes the next millisecond's name with "_tmp.tmp"; the output, once
        // published, drops that ending.
        const QString work = m_out.filePath("no_audio_1700000000124_tmp.tmp");
        const QString output = m_out.filePath("no_audio_1700000000124.mkv");
        {
            QFile old(taken);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        // One scripted run that writes "new output" to the file named by its last argument.
        runner.enqueue({.outputBytes = QByteArray("new output")});
        // The fake answers probes by path; registering the work path lets the exporter's check of
        // the written file find a video stream.
        runner.setProbe(work, probeWith(MediaStreamKind::Video));
        const QString path =
            awaitTask(exporter.exportMedia("/in/clip.mkv", Kind::video, "MKV", 0.55, false, true));
        // The answered path is still held in WorkFileLocks; each test that gets a path releases it
        // itself.
        WorkFileLocks::release(path);
        QCOMPARE(path, output);
        QCOMPARE(runner.calls().size(), 1);
        // The exporter passes the work file as ffmpeg's last argument, never the final output
        // name.
        QCOMPARE(runner.calls().first().last(), work);
        QVERIFY(runner.calls().first().contains("matroska"));
        QFile result(output);
        QVERIFY(result.open(QIODevice::ReadOnly));
        QCOMPARE(result.readAll(), QByteArray("new output"));
        QFile old(taken);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
        // Only the older file and the new output remain: the work file was renamed away, not
        // copied.
        QCOMPARE(leftovers(), (QStringList{"no_audio_1700000000123.mkv", "no_audio_1700000000124.mkv"}));
        QVERIFY(!exporter.isRunning());
    }

    // Runs begun in the same millisecond (two sheets, two instances sharing the folder) and
    // files under the name, there before or made during the run: every run answers a whole
    // file of its own, and no file it did not make is replaced.
    void runsOfOneMillisecondKeepTheirOwnFiles_data() {
        // before: files written before the runs start; during: files written while the runs are
        // held; runs: how many exporters start in the same millisecond; expected: the names the
        // outputs must end up under.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("during");
        QTest::addColumn<int>("runs");
        QTest::addColumn<QStringList>("expected");
        // Both runs want the ...500 name, so one of them has to move on to ...501.
        QTest::newRow("two at once") << QStringList{} << QStringList{} << 2
                                     << QStringList{"converted_1700000000500.mp3",
                                                    "converted_1700000000501.mp3"};
        QTest::newRow("a file there") << QStringList{"converted_1700000000500.mp3"} << QStringList{} << 1
                                      << QStringList{"converted_1700000000501.mp3"};
        QTest::newRow("a file there, two at once")
            << QStringList{"converted_1700000000500.mp3"} << QStringList{} << 2
            << QStringList{"converted_1700000000501.mp3", "converted_1700000000502.mp3"};
        // The ...500 name is free when the run starts and taken only before it publishes, so the
        // output still moves on to ...501.
        QTest::newRow("a file made during the run")
            << QStringList{} << QStringList{"converted_1700000000500.mp3"} << 1
            << QStringList{"converted_1700000000501.mp3"};
    }
    // Starts `runs` exporters on one fake runner with the same clock, holds every ffmpeg run,
    // writes the "during" files, then releases the runs. Each run must answer its own output, and
    // every file written by others must keep its contents.
    void runsOfOneMillisecondKeepTheirOwnFiles() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, during);
        QFETCH(int, runs);
        QFETCH(QStringList, expected);
        const QDir out(m_out.path());
        // Writes a file under each given name with content that the end of the test checks was
        // never replaced.
        const auto writeOthers = [&out](const QStringList& names) {
            for (const QString& name : names) {
                QFile file(out.filePath(name));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("another run's result");
            }
        };
        writeOthers(before);
        FakeFFmpegRunner runner;
        std::vector<std::unique_ptr<GalleryMediaExporter>> exporters;
        auto answers = std::make_shared<QStringList>();
        std::vector<QCoro::Task<>> collecting;
        QStringList works;
        for (int i = 0; i < runs; ++i) {
            // Each run gets its own exporter but all share the clock value 1'700'000'000'500 and
            // the output folder, as two instances would.
            exporters.push_back(
                std::make_unique<GalleryMediaExporter>(runner, environment(1'700'000'000'500)));
            // The run stays running until released, and each writes distinct bytes, so the test
            // can tell afterwards which run produced which file.
            runner.enqueue(
                {.outputBytes = QByteArray("result ") + QByteArray::number(i), .holdUntilReleased = true});
            collecting.push_back(collect(
                exporters.back()->exportMedia("/in/song.wav", Kind::audio, "MP3", 0, false, false), answers));
            // Waits until this run has reached ffmpeg, because only then is its work file name
            // known from the last argument.
            QTRY_COMPARE(runner.calls().size(), i + 1);
            works << runner.calls().last().last();
            // Registers the probe after the start because the work path is learned only from the
            // call.
            runner.setProbe(works.last(), probeWith(MediaStreamKind::Audio));
        }
        // No two runs write one file.
        QCOMPARE(QSet<QString>(works.begin(), works.end()).size(), runs);
        // These files appear after every run has picked its work file but before any has
        // published, so the final names must avoid them too.
        writeOthers(during);
        QList<FFmpegSessionId> running = runner.runningIds();
        // Releases the held runs in id order, so they finish in a fixed order.
        std::sort(running.begin(), running.end());
        for (const FFmpegSessionId id : running) {
            runner.release(id);
        }
        for (QCoro::Task<>& task : collecting) {
            awaitTask(std::move(task));
        }
        QStringList answered = *answers;
        for (const QString& path : answered) {
            // Every answered path is held; releasing them lets the files be read and removed by
            // cleanup().
            WorkFileLocks::release(path);
        }
        QStringList wanted;
        QList<QByteArray> written;
        QList<QByteArray> made;
        for (int i = 0; i < runs; ++i) {
            wanted << out.filePath(expected.at(i));
            QFile file(wanted.last());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(wanted.last()));
            written << file.readAll();
            made << QByteArray("result ") + QByteArray::number(i);
        }
        // Which run got which name is not fixed, so contents are compared as sorted sets: each
        // run's bytes must appear under exactly one expected name.
        std::sort(written.begin(), written.end());
        QCOMPARE(written, made);
        answered.sort();
        wanted.sort();
        QCOMPARE(answered, wanted);
        // Files written by others must still hold their own content, proving that no run replaced
        // them.
        for (const QString& name : before + during) {
            QFile file(out.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("another run's result"));
        }
        // Nothing else may be left: no work files and no extra outputs.
        QStringList names = before + during + expected;
        names.sort();
        QCOMPARE(leftovers(), names);
    }

    // Another instance's sweep deletes the work file between its making and its hold: FFmpeg
    // writes the next work name, held; when none can be held, FFmpeg is never started and the
    // export fails with the reason.
    void aWorkFileThatCannotBeHeldIsNeverWritten_data() {
        QTest::addColumn<bool>("everyName");
        QTest::newRow("the first name") << false;
        QTest::newRow("every name") << true;
    }
    void aWorkFileThatCannotBeHeldIsNeverWritten() {
        QFETCH(bool, everyName);
        // The first work name, and the second one the exporter tries after it.
        const QString first = m_out.filePath("converted_1700000000456_tmp.tmp");
        const QString next = m_out.filePath("converted_1700000000456_tmp~2.klipvane-partial.tmp");
        // The hook removes a file right after it is opened, the way another instance's sweep
        // would. It strikes only the first name, or every name when everyName is set.
        WorkFileLocks::setSystemCalls({.afterOpen = [&](const QString& path) {
            if (path == first || everyName) {
                QFile::remove(path);
            }
        }});
        FakeFFmpegRunner runner;
        GalleryMediaExporter exporter(runner, environment(1'700'000'000'456));
        bool heldAtStart = false;
        // Records whether the work file is held at the moment ffmpeg would start, which is the
        // point of holding it.
        runner.onStart = [&] { heldAtStart = WorkFileLocks::isHeld(runner.calls().last().last()); };
        runner.enqueue({.outputBytes = QByteArray("new output")});
        runner.setProbe(next, probeWith(MediaStreamKind::Video));
        QString path;
        QString failure;
        try {
            path = awaitTask(exporter.exportMedia("/in/clip.mp4", Kind::video, "MKV", 0, false, false));
        } catch (const GalleryMediaExportException& error) {
            failure = error.message();
        }
        // The hook is reset before any check, because a failing QVERIFY returns at once and would
        // otherwise leave it in place for later tests.
        WorkFileLocks::setSystemCalls({});
        if (everyName) {
            // With no name that can be held, ffmpeg is never started, the failure names the
            // reason, and nothing is left behind.
            QVERIFY(runner.calls().isEmpty());
            QVERIFY2(
                failure.startsWith("The work file ") && failure.endsWith(" could not be held (it was "
                                                                         "deleted as soon as it was made)"),
                qPrintable(failure));
            QCOMPARE(leftovers(), QStringList());
        } else {
            // When only the first name is lost, the run goes on with the second name, holds it,
            // and still publishes under the usual output name.
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            QCOMPARE(runner.calls().size(), 1);
            QCOMPARE(runner.calls().first().last(), next);
            QVERIFY(heldAtStart);
            QCOMPARE(path, m_out.filePath("converted_1700000000456.mkv"));
            QCOMPARE(leftovers(), QStringList{"converted_1700000000456.mkv"});
            WorkFileLocks::release(path);
        }
    }

    // code: ffmpeg's exit code, empty for a run that ended without one; logs: its log text; bytes:
    // what the run writes, empty for no file; probeOk: whether the written file probes as video;
    // message and canceled: the expected exception.
    void failures_data() {
        QTest::addColumn<std::optional<int>>("code");
        QTest::addColumn<QString>("logs");
        QTest::addColumn<std::optional<QByteArray>>("bytes");
        QTest::addColumn<bool>("probeOk");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("canceled");
        const std::optional<QByteArray> none;
        // An exit of 0 with a zero-byte file and an exit of 0 with no file both give
        // kEmptyOutputMessage.
        QTest::newRow("empty output") << std::optional<int>(0) << QString() << std::optional(QByteArray())
                                      << true << GalleryMediaExporter::kEmptyOutputMessage << false;
        QTest::newRow("missing output") << std::optional<int>(0) << QString() << none << true
                                        << GalleryMediaExporter::kEmptyOutputMessage << false;
        // The run succeeds and writes bytes, but with no probe registered the output holds no
        // video stream, so the export fails anyway.
        QTest::newRow("no stream of the kind")
            << std::optional<int>(0) << QString() << std::optional(QByteArray("garbage")) << false
            << "Export finished, but the output holds no video." << false;
        // A failing run's message is its log with the surrounding blank space trimmed.
        QTest::newRow("log trimmed") << std::optional<int>(1) << "  \n boom: bad input \n"
                                     << std::optional(QByteArray("partial")) << true << "boom: bad input"
                                     << false;
        // A log that is only blank space, like a crash with no code, falls back to kFailedMessage.
        QTest::newRow("empty log") << std::optional<int>(1) << " \n"
                                   << none << true << GalleryMediaExporter::kFailedMessage << false;
        QTest::newRow("crashed") << std::optional<int>() << QString() << none << true
                                 << GalleryMediaExporter::kFailedMessage << false;
        // An encoder that refuses to open is reported in plain words instead of ffmpeg's log.
        QTest::newRow("encoder refused")
            << std::optional<int>(1)
            << "[libvorbis @ 0x55] encoder setup failed\nError initializing output stream 0:0 -- Error while "
               "opening encoder for output stream #0:0 - maybe incorrect parameters such as bit_rate, rate, "
               "width or height\n"
            << none << true
            << "This audio cannot be written in the chosen format. Please choose another format." << false;
        // 255 is also what ffmpeg exits with when something else stops it: only the exporter's
        // own cancel is one.
        QTest::newRow("255 from outside")
            << std::optional<int>(255)
            << "Exiting normally, received signal 15.\nffmpeg failed: stopped from outside by signal 15 "
               "(SIGTERM), exit code 255"
            << none << true << "ffmpeg failed: stopped from outside by signal 15 (SIGTERM), exit code 255"
            << false;
    }
    // Runs one scripted compress export per row and checks the exception, that nothing is left
    // behind and that the exporter is no longer running.
    void failures() {
        QFETCH(std::optional<int>, code);
        QFETCH(QString, logs);
        QFETCH(std::optional<QByteArray>, bytes);
        QFETCH(bool, probeOk);
        QFETCH(QString, message);
        QFETCH(bool, canceled);
        FakeFFmpegRunner runner;
        const qint64 now = 1'700'000'000'777;
        GalleryMediaExporter exporter(runner, environment(now));
        // The compress flag makes the names start with "compressed_"; the work file gets the
        // "_tmp.tmp" ending.
        const QString work = m_out.filePath("compressed_1700000000777_tmp.tmp");
        if (probeOk) {
            runner.setProbe(work, probeWith(MediaStreamKind::Video));
        }
        // A failing run that wrote part of its file must not leave it behind.
        if (code != 0 && bytes) {
            QFile partial(work);
            QVERIFY(partial.open(QIODevice::WriteOnly));
            partial.write(*bytes);
        }
        runner.enqueue({.returnCode = code, .logs = logs, .outputBytes = code == 0 ? bytes : std::nullopt});
        try {
            awaitTask(exporter.exportMedia("/in/clip.mp4", Kind::video, "MP4", 0.55, true, false));
            QFAIL("the run reported success");
        } catch (const GalleryMediaExportException& error) {
            QCOMPARE(error.message(), message);
            QCOMPARE(error.canceled(), canceled);
        }
        QCOMPARE(leftovers(), QStringList());
        QVERIFY(!exporter.isRunning());
    }

    // "MP3" is not in the video table, so the export throws before anything is handed to the
    // runner.
    void unknownFormatFailsBeforeRunning() {
        FakeFFmpegRunner runner;
        GalleryMediaExporter exporter(runner, environment());
        QVERIFY_THROWS_EXCEPTION(
            AppException, awaitTask(exporter.exportMedia("/in/a.mp4", Kind::video, "MP3", 0, false, false)));
        QVERIFY(runner.calls().isEmpty());
    }

    // Holds the run in ffmpeg, writes half a work file, and cancels. The run must end as the
    // exporter's own cancel, the session must be cancelled once, and the work file must be gone.
    void cancelDeletesWorkFile() {
        FakeFFmpegRunner runner;
        GalleryMediaExporter exporter(runner, environment(1'700'000'000'999));
        // The run never finishes on its own; only the cancel ends it.
        runner.enqueue({.outputBytes = QByteArray("x"), .holdUntilReleased = true});
        auto task = exporter.trim("/in/song.mp3", Kind::audio, 0ms, 1000ms);
        auto failedAsCanceled = std::make_shared<bool>(false);
        auto run = watchForCancel(std::move(task), failedAsCanceled);
        QTRY_COMPARE(runner.runningIds().size(), 1);
        QVERIFY(exporter.isRunning());
        const QString work = runner.calls().first().last();
        // The trim names its files "trimmed_" plus the clock's millisecond.
        QCOMPARE(work, m_out.filePath("trimmed_1700000000999_tmp.tmp"));
        {
            QFile partial(work);
            QVERIFY(partial.open(QIODevice::WriteOnly));
            partial.write("half a file");
        }
        awaitTask(exporter.cancel());
        awaitTask(std::move(run));
        QVERIFY(*failedAsCanceled);
        QCOMPARE(runner.cancelledIds().size(), 1);
        QCOMPARE(leftovers(), QStringList());
        QVERIFY(!exporter.isRunning());
    }

    // A cancel while the input is still being read ends the run before FFmpeg starts.
    void cancelWhileReadingTheInput() {
        FakeFFmpegRunner runner;
        GalleryMediaExporter exporter(runner, environment(1'700'000'000'555));
        // Probes are held, so the exporter stays inside its reading of the input.
        runner.holdProbes();
        auto task = exporter.exportMedia("/in/song.mp3", Kind::audio, "OGG", 0, false, false);
        auto failedAsCanceled = std::make_shared<bool>(false);
        auto run = watchForCancel(std::move(task), failedAsCanceled);
        QTRY_COMPARE(runner.probeCalls().size(), 1);
        QVERIFY(exporter.isRunning());
        // The cancel is made while the probe is pending, and the probe is only let through
        // afterwards, so the exporter meets the cancel before it could start ffmpeg.
        awaitTask(exporter.cancel());
        runner.releaseProbes();
        awaitTask(std::move(run));
        QVERIFY(*failedAsCanceled);
        QVERIFY(runner.calls().isEmpty());
        QCOMPARE(leftovers(), QStringList());
        QVERIFY(!exporter.isRunning());
    }

    // Real ffmpeg runs, checked with ffprobe.
    void realRuns_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("videoCodec");
        QTest::addColumn<QString>("audioCodec");
        QTest::newRow("convert video to WEBM") << "convert" << true << "WEBM"
                                               << ".webm"
                                               << "vp9"
                                               << "opus";
        QTest::newRow("convert video to AVI") << "convert" << true << "AVI"
                                              << ".avi"
                                              << "mpeg4"
                                              << "mp3";
        QTest::newRow("compress video") << "compress" << true << "MP4"
                                        << ".mp4"
                                        << "h264"
                                        << "aac";
        QTest::newRow("remove audio") << "removeAudio" << true << "MP4"
                                      << ".mp4"
                                      << "h264"
                                      << "";
        QTest::newRow("convert audio to OGG") << "convert" << false << "OGG"
                                              << ".ogg"
                                              << ""
                                              << "vorbis";
        QTest::newRow("convert audio to M4A") << "convert" << false << "M4A"
                                              << ".m4a"
                                              << ""
                                              << "aac";
        QTest::newRow("compress audio") << "compress" << false << "MP3"
                                        << ".mp3"
                                        << ""
                                        << "mp3";
    }
    void realRuns() {
        QFETCH(QString, tool);
        QFETCH(bool, video);
        QFETCH(QString, format);
        QFETCH(QString, suffix);
        QFETCH(QString, videoCodec);
        QFETCH(QString, audioCodec);
        FFmpegSessionManager manager;
        GalleryMediaExporter exporter(manager, environment());
        // The audio compression is handed a 24-bit WAV, the other audio runs the MP3.
        const QString input = video ? m_video : tool == "compress" ? m_media.filePath("deep24.wav") : m_audio;
        const QString path = awaitTask(exporter.exportMedia(input, video ? Kind::video : Kind::audio, format,
                                                            0.55, tool == "compress", tool == "removeAudio"));
        QVERIFY(path.endsWith(suffix));
        // The name prefix follows the tool: "no_audio_", "compressed_" or "converted_".
        const QString prefix = tool == "removeAudio" ? "no_audio_"
                               : tool == "compress"  ? "compressed_"
                                                     : "converted_";
        QVERIFY2(QFileInfo(path).fileName().startsWith(prefix), qPrintable(path));
        QCOMPARE(MediaFixtures::probeStream(path, "v:0", "codec_name"), videoCodec);
        QCOMPARE(MediaFixtures::probeStream(path, "a:0", "codec_name"), audioCodec);
        // Audio compression always adds "-ac 1", so the output must be mono.
        if (tool == "compress" && !video) {
            QCOMPARE(MediaFixtures::probeStream(path, "a:0", "channels"), "1");
        }
        // The output has to keep the 2 s length to within 150 ms.
        QVERIFY(qAbs(probedMs(path) - 2000) < 150);
        QCOMPARE(leftovers(), QStringList{QFileInfo(path).fileName()});
    }

    void realTrim_data() {
        QTest::addColumn<bool>("video");
        QTest::newRow("video") << true;
        QTest::newRow("audio") << false;
    }
    // Trims the base fixtures from 500 ms to 1500 ms with real ffmpeg. The output keeps the
    // input's extension and must last one second to within 50 ms.
    void realTrim() {
        QFETCH(bool, video);
        FFmpegSessionManager manager;
        GalleryMediaExporter exporter(manager, environment());
        const QString path = awaitTask(
            exporter.trim(video ? m_video : m_audio, video ? Kind::video : Kind::audio, 500ms, 1500ms));
        QVERIFY(path.endsWith(video ? ".mp4" : ".mp3"));
        QVERIFY(QFileInfo(path).fileName().startsWith("trimmed_"));
        // Each kept stream lasts the span; the container's own figure also counts the start
        // offset that the encoder's reordering leaves on the video stream.
        const QString selector = video ? "v:0" : "a:0";
        const qint64 ms =
            qRound64(MediaFixtures::probeStream(path, selector, "duration").toDouble() * 1000.0);
        QVERIFY2(qAbs(ms - 1000) <= 50, qPrintable(QString::number(ms)));
        // An audio trim has no video stream, so ffprobe's answer is expected to be empty.
        QCOMPARE(MediaFixtures::probeStream(path, "v:0", "codec_name"), video ? "h264" : "");
    }

    // Lays a 40x20 image in the centre of the 160x120 clip. The frame width stays 160, the sound
    // is kept as AAC, and the output is an .mp4 named "watermarked_".
    void realWatermark() {
        FFmpegSessionManager manager;
        GalleryMediaExporter exporter(manager, environment());
        const QString overlay = MediaFixtures::makeImage(m_media.filePath("wm.png"), 40, 20);
        QVERIFY(!overlay.isEmpty());
        const QString path = awaitTask(exporter.watermarkVideo(m_video, overlay, Position::center));
        QVERIFY(QFileInfo(path).fileName().startsWith("watermarked_"));
        QVERIFY(path.endsWith(".mp4"));
        QCOMPARE(MediaFixtures::probeStream(path, "v:0", "codec_name"), "h264");
        QCOMPARE(MediaFixtures::probeStream(path, "v:0", "width"), "160");
        QCOMPARE(MediaFixtures::probeStream(path, "a:0", "codec_name"), "aac");
        QVERIFY(QFileInfo::exists(overlay));  // the caller's file stays
    }

    // A mono 8 kHz WAV becomes OGG (convert, and compress at every level) and 5.1 AAC becomes
    // MP3: each encoder is handed a rate and channels it takes.
    void realFitsTheEncoder_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("level");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        // Converting the 8 kHz mono WAV to OGG comes out at 44100 Hz and mono.
        QTest::newRow("8 kHz wav convert to ogg") << "mono8k.wav"
                                                  << "convert"
                                                  << "OGG" << 0.0 << "vorbis" << 44100 << 1;
        for (double level : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            // A compression never raises the rate: Vorbis takes 8 kHz at a lower bit rate.
            QTest::addRow("8 kHz wav compress to ogg at %.2f", level)
                << "mono8k.wav"
                << "compress"
                << "OGG" << level << "vorbis" << 8000 << 1;
        }
        // A trim with no format keeps the input's container and codec, 16-bit PCM at 8 kHz.
        QTest::newRow("8 kHz wav trim keeps wav") << "mono8k.wav"
                                                  << "trim"
                                                  << "" << 0.0 << "pcm_s16le" << 8000 << 1;
        QTest::newRow("8 kHz wav convert to mp3") << "mono8k.wav"
                                                  << "convert"
                                                  << "MP3" << 0.0 << "mp3" << 8000 << 1;
        // The 5.1 AAC converted to MP3 is expected at 48000 Hz in 2 channels, while the OGG row
        // below keeps all 6.
        QTest::newRow("5.1 aac convert to mp3") << "surround.m4a"
                                                << "convert"
                                                << "MP3" << 0.0 << "mp3" << 48000 << 2;
        QTest::newRow("5.1 aac convert to ogg") << "surround.m4a"
                                                << "convert"
                                                << "OGG" << 0.0 << "vorbis" << 48000 << 6;
        QTest::newRow("11 kHz wav compress to flac keeps 11 kHz") << "mono11k.wav"
                                                                  << "compress"
                                                                  << "FLAC" << 0.5 << "flac" << 11025 << 1;
        QTest::newRow("7.1 flac convert to ogg keeps 7.1") << "surround71.flac"
                                                           << "convert"
                                                           << "OGG" << 0.0 << "vorbis" << 48000 << 8;
        // Lossless ALAC survives both a trim and a conversion to M4A unchanged.
        QTest::newRow("alac trim keeps alac") << "lossless.m4a"
                                              << "trim"
                                              << "" << 0.0 << "alac" << 44100 << 2;
        QTest::newRow("alac convert to m4a keeps alac") << "lossless.m4a"
                                                        << "convert"
                                                        << "M4A" << 0.0 << "alac" << 44100 << 2;
        // 24-bit PCM stays pcm_s24le through a trim and through a conversion from FLAC to WAV.
        QTest::newRow("24-bit wav trim keeps 24 bits") << "deep24.wav"
                                                       << "trim"
                                                       << "" << 0.0 << "pcm_s24le" << 48000 << 2;
        QTest::newRow("24-bit flac convert to wav keeps 24 bits")
            << "deep24.flac"
            << "convert"
            << "WAV" << 0.0 << "pcm_s24le" << 48000 << 2;
    }
    // Runs one row through runTool with real ffmpeg and checks the first audio stream's codec,
    // sample rate and channel count.
    void realFitsTheEncoder() {
        QFETCH(QString, input);
        QFETCH(QString, tool);
        QFETCH(QString, format);
        QFETCH(double, level);
        QFETCH(QString, codec);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QString failure;
        const QString output = runTool(m_media.filePath(input), Kind::audio, tool, format, level, &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const MediaProbe probe = MediaFixtures::probeMedia(output);
        const auto audio = probe.firstStream(MediaStreamKind::Audio);
        QVERIFY(audio);
        QCOMPARE(audio->codecName, codec);
        QCOMPARE(audio->sampleRate, rate);
        QCOMPARE(audio->channels, channels);
    }

    // The cover and the tags of an MP3 stay through a trim and a conversion to M4A or FLAC;
    // OGG, which cannot hold the picture, drops it without failing.
    void realKeepsTheCover_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<bool>("cover");
        QTest::newRow("trim") << "trim"
                              << ""
                              << "mp3" << true;
        QTest::newRow("convert to m4a") << "convert"
                                        << "M4A"
                                        << "aac" << true;
        QTest::newRow("convert to flac") << "convert"
                                         << "FLAC"
                                         << "flac" << true;
        QTest::newRow("compress mp3") << "compress"
                                      << "MP3"
                                      << "mp3" << true;
        QTest::newRow("convert to ogg") << "convert"
                                        << "OGG"
                                        << "vorbis" << false;
        QTest::newRow("convert to wav") << "convert"
                                        << "WAV"
                                        << "pcm_s16le" << false;
    }
    // Each row exports cover.mp3 at level 0.55. The artist and title tags must come through in
    // every row, the output must hold no ordinary video stream, and the attached picture count
    // must be one or zero as the row says.
    void realKeepsTheCover() {
        QFETCH(QString, tool);
        QFETCH(QString, format);
        QFETCH(QString, codec);
        QFETCH(bool, cover);
        QString failure;
        const QString output =
            runTool(m_media.filePath("cover.mp3"), Kind::audio, tool, format, 0.55, &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const MediaProbe probe = MediaFixtures::probeMedia(output);
        QCOMPARE(probe.firstStream(MediaStreamKind::Audio)->codecName, codec);
        QVERIFY(!probe.hasVideo());
        QCOMPARE(probe.attachedPictures().size(), cover ? 1 : 0);
        QCOMPARE(MediaFixtures::tagsOf(output), QStringLiteral("TAG:artist=Someone TAG:title=Song"));
    }

    // Ogg keeps its tags and its cover on the stream: other containers get the tags, and an
    // Ogg output keeps the cover comment.
    void realKeepsOggTagsAndCover_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("covers");
        QTest::newRow("vorbis to mp3") << "cover.ogg"
                                       << "convert"
                                       << "MP3"
                                       << "mp3" << 1;
        QTest::newRow("vorbis to m4a") << "cover.ogg"
                                       << "convert"
                                       << "M4A"
                                       << "aac" << 1;
        QTest::newRow("vorbis to flac") << "cover.ogg"
                                        << "convert"
                                        << "FLAC"
                                        << "flac" << 1;
        QTest::newRow("vorbis to wav") << "cover.ogg"
                                       << "convert"
                                       << "WAV"
                                       << "pcm_s16le" << 0;
        QTest::newRow("opus to mp3") << "tagged.opus.ogg"
                                     << "convert"
                                     << "MP3"
                                     << "mp3" << 0;
        QTest::newRow("vorbis trim") << "cover.ogg"
                                     << "trim"
                                     << ""
                                     << "vorbis" << 1;
        QTest::newRow("vorbis compress") << "cover.ogg"
                                         << "compress"
                                         << "OGG"
                                         << "vorbis" << 1;
    }
    // Exports the Ogg fixtures at level 0.5 and checks codec, cover count and tags on the output.
    void realKeepsOggTagsAndCover() {
        QFETCH(QString, input);
        QFETCH(QString, tool);
        QFETCH(QString, format);
        QFETCH(QString, codec);
        QFETCH(int, covers);
        QString failure;
        const QString output = runTool(m_media.filePath(input), Kind::audio, tool, format, 0.5, &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const MediaProbe probe = MediaFixtures::probeMedia(output);
        QCOMPARE(probe.firstStream(MediaStreamKind::Audio)->codecName, codec);
        QCOMPARE(probe.attachedPictures().size(), covers);
        QCOMPARE(MediaFixtures::tagsOf(output), QStringLiteral("TAG:artist=Someone TAG:title=Song"));
        // Only the output stays: the cover's carrier is gone too.
        QCOMPARE(leftovers(), QStringList{QFileInfo(output).fileName()});
    }

    // A compression that gains nothing says so and hands on no file: a mono 11.025 kHz WAV
    // compressed to WAV can only come out as large as it is, and a mono MP3 at 32k is already
    // at the least MP3 takes at 48 kHz.
    void realCompressionNeverGrows_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("format");
        // Both rows compress with the sheet's middle level, 0.55.
        QTest::newRow("11 kHz wav") << "mono11k.wav"
                                    << "WAV";
        QTest::newRow("32k mono mp3") << "tiny.mp3"
                                      << "MP3";
    }
    // A compression that gains nothing must fail with the localized "not reduced" message, answer
    // no path and leave no file in the output folder.
    void realCompressionNeverGrows() {
        QFETCH(QString, input);
        QFETCH(QString, format);
        QString failure;
        const QString output =
            runTool(m_media.filePath(input), Kind::audio, "compress", format, 0.55, &failure);
        QCOMPARE(failure, AppLocalizations::of().editorCompressionNotReduced());
        QVERIFY(output.isEmpty());
        QCOMPARE(leftovers(), QStringList());
    }

    // The files most users have shrink at every level the sheet offers, and stay playable.
    void realCompressesOrdinaryAudio_data() {
        // Four ordinary inputs at three levels make twelve rows, named like "vbr.mp3 at 0.55".
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<double>("level");
        const QList<std::tuple<const char*, const char*, const char*>> files{
            {"cbr128.mp3", "MP3", "mp3"},
            {"vbr.mp3", "MP3", "mp3"},
            {"aac128.m4a", "AAC", "aac"},
            {"vorbis128.ogg", "OGG", "vorbis"},
        };
        for (const auto& [input, format, codec] : files) {
            for (const double level : {0.1, 0.55, 1.0}) {
                QTest::addRow("%s at %g", input, level) << input << format << codec << level;
            }
        }
    }
    // Compresses each input to the format detectCurrentFormat reports for it, the format the sheet
    // would preselect. The output must be strictly smaller than the source, of the same codec and
    // within 150 ms of 2 s.
    void realCompressesOrdinaryAudio() {
        QFETCH(QString, input);
        QFETCH(QString, format);
        QFETCH(QString, codec);
        QFETCH(double, level);
        const QString source = m_media.filePath(input);
        QCOMPARE(GalleryMediaExporter::detectCurrentFormat(source, Kind::audio), format);
        QString failure;
        const QString output = runTool(source, Kind::audio, "compress", format, level, &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const qint64 before = QFileInfo(source).size();
        const qint64 after = QFileInfo(output).size();
        QVERIFY2(after > 0 && after < before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
        const MediaProbe probe = MediaFixtures::probeMedia(output);
        QCOMPARE(probe.firstStream(MediaStreamKind::Audio)->codecName, codec);
        QVERIFY2(qAbs(probe.durationMs - 2000) <= 150, qPrintable(QString::number(probe.durationMs)));
        // Decoded whole without an error.
        QVERIFY(MediaFixtures::run("ffmpeg", {"-v", "error", "-xerror", "-i", output, "-f", "null", "-"}));
    }

    // An Opus-only .webm is sound: trimmed, converted and compressed as audio; a video tool
    // handed it says so plainly instead of FFmpeg's map error.
    void realAudioOnlyWebm_data() {
        // An empty suffix marks a row that must fail with the audio-only message instead of
        // producing a file.
        QTest::addColumn<QString>("tool");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("suffix");
        // Although the kind passed is video, the expected .mp3 shows that the trim follows what
        // the file holds.
        QTest::newRow("trim taken for a video") << "trim" << Kind::video << ""
                                                << ".mp3";
        QTest::newRow("convert as audio") << "convert" << Kind::audio << "OGG"
                                          << ".ogg";
        QTest::newRow("compress as audio") << "compress" << Kind::audio << "MP3"
                                           << ".mp3";
        QTest::newRow("convert taken for a video") << "convert" << Kind::video << "MP4"
                                                   << "";
        QTest::newRow("compress taken for a video") << "compress" << Kind::video << "WEBM"
                                                    << "";
        QTest::newRow("remove audio") << "removeAudio" << Kind::video << "WEBM"
                                      << "";
        QTest::newRow("watermark") << "watermark" << Kind::video << ""
                                   << "";
    }
    void realAudioOnlyWebm() {
        QFETCH(QString, tool);
        QFETCH(Kind, kind);
        QFETCH(QString, format);
        QFETCH(QString, suffix);
        QString failure;
        // Every row reads the Opus-only WebM at level 0.55.
        const QString output = runTool(m_media.filePath("voice.webm"), kind, tool, format, 0.55, &failure);
        if (suffix.isEmpty()) {
            QCOMPARE(failure, AppLocalizations::of().mediaAudioOnlyNoVideo());
            // A refused video tool leaves nothing behind in the output folder.
            QCOMPARE(leftovers(), QStringList());
            return;
        }
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(output.endsWith(suffix));
        const MediaProbe probe = MediaFixtures::probeMedia(output);
        QVERIFY(probe.hasAudio());
        QVERIFY(!probe.hasVideo());
    }

    // An MP4 without sound: removing the audio and converting both give the picture alone.
    void realVideoWithoutAudio_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("format");
        QTest::newRow("remove audio") << "removeAudio"
                                      << "MP4";
        QTest::newRow("convert to webm") << "convert"
                                         << "WEBM";
        QTest::newRow("compress") << "compress"
                                  << "MP4";
        QTest::newRow("trim") << "trim"
                              << "";
    }
    // Each tool runs on the soundless MP4 at level 0.5 and must succeed with video and no audio,
    // since the optional audio map has nothing to pick up.
    void realVideoWithoutAudio() {
        QFETCH(QString, tool);
        QFETCH(QString, format);
        QString failure;
        const QString output =
            runTool(m_media.filePath("silent.mp4"), Kind::video, tool, format, 0.5, &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const MediaProbe probe = MediaFixtures::probeMedia(output);
        QVERIFY(probe.hasVideo());
        QVERIFY(!probe.hasAudio());
    }

    // ffmpeg refusing the input reaches the caller with its log.
    void realFailureCarriesLog() {
        FFmpegSessionManager manager;
        GalleryMediaExporter exporter(manager, environment());
        // The bogus input is written into m_media, which cleanup() does not empty; the file name
        // is what the error text is checked for.
        const QString bogus = m_media.filePath("not_media.mp4");
        {
            QFile file(bogus);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("definitely not a video");
        }
        try {
            awaitTask(exporter.exportMedia(bogus, Kind::video, "MKV", 0, false, false));
            QFAIL("a broken input converted");
        } catch (const GalleryMediaExportException& error) {
            QVERIFY(!error.canceled());
            // The message must carry the input's file name from ffmpeg's log, and the failure must
            // not count as a cancel.
            QVERIFY2(error.message().contains("not_media.mp4"), qPrintable(error.message()));
        }
        QCOMPARE(leftovers(), QStringList());
    }
};

// Provides main() with a non-GUI application object. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestGalleryMediaExporter)
#include "tst_media_exporter.moc"
