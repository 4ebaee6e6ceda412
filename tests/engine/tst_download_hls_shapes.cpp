// HLS as streaming servers and CDNs publish it, served by the local server and copied by the
// real ffmpeg: what is saved is what was offered, whole and playable, or the download fails
// plainly, without asking again what cannot change. Segments of one second (160x90, a tone).
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <memory>

#include "engine_fixture.h"
#include "infrastructure/service/hls_playlist.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "platform/paths/app_paths.h"
#include "support/await_task.h"
#include "support/media_fixtures.h"
#include "support/stub_ffmpeg.h"

namespace {
// A playlist line: the EXTINF text and URI of a segment, or a tag (starting with #) and nothing.
using Line = QPair<QString, QString>;
// Playlists longer than this (4 MiB) were refused: a long programme with signed links.
constexpr int kLongSegments = 1500;
constexpr int kSignatureChars = 3000;

double secondsOf(const QString& path, const QString& entry) {
    return MediaFixtures::probe(path, entry).section('\n', 0, 0).section('=', 1).toDouble();
}

// A media playlist of `segments` ("<uri>" with its EXTINF text, or a tag line starting with #).
QByteArray mediaPlaylist(const QList<Line>& segments, const QByteArray& head, bool ended = true) {
    QByteArray text = "#EXTM3U\n" + head;
    for (const auto& [length, uri] : segments) {
        if (length.startsWith(u'#')) {
            text += length.toUtf8() + '\n';
            continue;
        }
        text += "#EXTINF:" + length.toUtf8() + ",\n" + uri.toUtf8() + '\n';
    }
    return ended ? text + "#EXT-X-ENDLIST\n" : text;
}

// The main clip's segments first to last (of 8), with a stated length.
QList<Line> mainSegments(int first, int last, const QString& length = "1.000000") {
    QList<Line> segments;
    for (int at = first; at <= last; ++at) {
        segments.append(Line{length, QStringLiteral("/m/main/seg_%1.ts").arg(at, 3, 10, QLatin1Char('0'))});
    }
    return segments;
}

const QByteArray kHead = "#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n";
const QByteArray kIntegerHead = "#EXT-X-VERSION:2\n#EXT-X-TARGETDURATION:2\n";
const QByteArray kExpiredPage = "<html><body>403 token expired</body></html>";
// A segment served as a server that refuses bounded ranges serves it: 416 to "bytes=0-1023",
// the whole file to a plain GET (and to "bytes=0-", as FFmpeg asks).
TestHttpResponse segmentRefusingRanges(const QString& file, const TestHttpRequest& request) {
    if (!request.header("range").isEmpty() && !request.header("range").endsWith('-')) {
        return TestHttpResponse::text("range not satisfiable", 416);
    }
    TestHttpResponse response;
    response.filePath = file;
    return response;
}
// Encodes lavfi sources with ffmpeg as HLS in `folder` (index.m3u8, seg_0000.ts, ...);
// `arguments` (split at spaces) name the sources, filters and codecs. Segments of one second,
// or `segmentSeconds` with a key frame at each boundary; CMAF segments (init.mp4,
// seg_0000.m4s, ...) when `cmaf`.
bool encodeHls(const QString& folder, const QString& arguments, double segmentSeconds = 1.0,
               bool cmaf = false) {
    QDir().mkpath(folder);
    QStringList segments{"-hls_time", QString::number(segmentSeconds), "-hls_list_size", "0"};
    if (segmentSeconds != 1.0) {
        segments << "-force_key_frames" << QStringLiteral("expr:gte(t,n_forced*%1)").arg(segmentSeconds);
    }
    if (cmaf) {
        segments << "-hls_segment_type"
                 << "fmp4"
                 << "-hls_fmp4_init_filename"
                 << "init.mp4"
                 << "-hls_segment_filename" << folder + "/seg_%04d.m4s";
    } else {
        segments << "-hls_segment_filename" << folder + "/seg_%04d.ts";
    }
    return MediaFixtures::run(QStringLiteral("ffmpeg"), QStringList{"-v", "error"} + arguments.split(u' ') +
                                                            segments +
                                                            QStringList{"-f", "hls", folder + "/index.m3u8"});
}
const QString kPicture = QStringLiteral(
    "-f lavfi -i testsrc=size=160x90:rate=25:duration=8 -c:v libx264 "
    "-preset ultrafast -pix_fmt yuv420p -g 25");
const QString kSound = QStringLiteral("-f lavfi -i sine=duration=8 -c:a aac");
// A master whose sound is a rendition of its own, both lists under `folder` ("v", "a").
QByteArray separateSoundMaster(const QString& folder) {
    return QStringLiteral(
               "#EXTM3U\n"
               "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"Main\",DEFAULT=YES,AUTOSELECT=YES,"
               "URI=\"%1/a/index.m3u8\"\n"
               "#EXT-X-STREAM-INF:BANDWIDTH=200000,RESOLUTION=160x90,"
               "CODECS=\"avc1.42c00d,mp4a.40.2\",AUDIO=\"aud\"\n%1/v/index.m3u8\n")
        .arg(folder)
        .toUtf8();
}
// A segment that answers 200 with nothing in it.
TestHttpResponse emptySegment() {
    TestHttpResponse response;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("video/iso.segment")));
    return response;
}
// The shapes that fail only after asking again: a segment that answered with a page may
// answer with media a moment later.
const QStringList kRetried = {"last-page",     "last-page-coarse", "gone-end",
                              "split-ts-page", "split-cmaf-empty", "split-ffmpeg-lost",
                              "slides-lost",   "mute-page",        "ad-coarse-page"};
}  // namespace

class DownloadHlsShapesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        LocaleController::instance().setLocale(QStringLiteral("en"));
        QVERIFY(m_media.isValid());
        const QString root = m_media.path();
        // Eight seconds of picture and sound in one-second segments, two of another clip (an
        // ad, whose clock starts again), 2.8 s of a picture in segments of 1.4 s, and two
        // sizes of the same two seconds.
        QVERIFY(!MediaFixtures::makeHls(root + "/main", 8.0, 1.0, 160, 90).isEmpty());
        QVERIFY(!MediaFixtures::makeHls(root + "/ad", 2.0, 1.0, 160, 90).isEmpty());
        QVERIFY(!MediaFixtures::makeHls(root + "/coarse", 7.0, 1.4, 160, 90).isEmpty());
        QVERIFY(!MediaFixtures::makeHls(root + "/small", 2.0, 1.0, 160, 90).isEmpty());
        QVERIFY(!MediaFixtures::makeHls(root + "/large", 2.0, 1.0, 320, 180).isEmpty());
        QVERIFY(!MediaFixtures::makeVideo(root + "/clip.mp4", 2.0, 160, 90).isEmpty());
        // Six seconds whose picture holds still from 3.0 to 4.6 s (variable frame rate), with
        // its sound throughout; and a long programme, one frame a second, a segment a second.
        QVERIFY(encodeHls(
            root + "/still",
            "-f lavfi -i testsrc=size=160x90:rate=25:duration=6 -f lavfi -i sine=duration=6 "
            "-vf select='not(between(t,3,4.6))' -vsync vfr -force_key_frames expr:gte(t,n_forced*1) "
            "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac"));
        QVERIFY(encodeHls(
            root + "/still-mute",
            "-f lavfi -i testsrc=size=160x90:rate=25:duration=6 "
            "-vf select='not(between(t,3,4.6))' -vsync vfr -force_key_frames expr:gte(t,n_forced*1) "
            "-c:v libx264 -preset ultrafast -pix_fmt yuv420p"));
        // Eight seconds whose picture and sound are lists of their own, in MPEG-TS and in CMAF;
        // twelve seconds in segments of two; five segments of 9.6 s.
        QVERIFY(encodeHls(root + "/split/v", kPicture));
        QVERIFY(encodeHls(root + "/split/a", kSound));
        QVERIFY(encodeHls(root + "/cmaf/v", kPicture, 1.0, true));
        QVERIFY(encodeHls(root + "/cmaf/a", kSound, 1.0, true));
        QVERIFY(!MediaFixtures::makeHls(root + "/two", 12.0, 2.0, 160, 90).isEmpty());
        QVERIFY(encodeHls(root + "/slides",
                          "-f lavfi -i testsrc=size=160x90:rate=1:duration=8 -c:v libx264 -preset ultrafast "
                          "-pix_fmt yuv420p -g 1"));
        QVERIFY(encodeHls(root + "/cut",
                          "-f lavfi -i testsrc=size=160x90:rate=5:duration=48 -f lavfi -i sine=duration=48 "
                          "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac",
                          9.6));
        QVERIFY(encodeHls(
            root + "/long",
            QStringLiteral(
                "-f lavfi -i testsrc=size=160x90:rate=1:duration=%1 -g 1 -c:v libx264 -preset ultrafast "
                "-pix_fmt yuv420p")
                .arg(kLongSegments)));
    }

    void shapes_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("message");  // part of the failure's message
        QTest::addColumn<int>("runs");         // ffmpeg runs; -1: any; -n: at most n (a look that finds
                                               // a lost segment may stop an attempt before FFmpeg starts)
        QTest::addColumn<double>("seconds");   // the saved picture's length
        QTest::addColumn<int>("width");        // the saved picture's width

        const QString drm = AppLocalizations::of().downloadProtectedStream();
        const QString live = AppLocalizations::of().downloadLiveStream();
        QTest::newRow("SAMPLE-AES-CTR key") << "sample-aes-ctr" << false << drm << 0 << 0.0 << 0;
        QTest::newRow("FairPlay key in the chosen variant") << "fairplay" << false << drm << 0 << 0.0 << 0;
        QTest::newRow("key that is no web link")
            << "file-key" << false << "only http and https" << 0 << 0.0 << 0;
        QTest::newRow("live list that never changes") << "live" << false << live << 0 << 0.0 << 0;
        QTest::newRow("event list that grows and ends") << "event" << true << "" << 1 << 8.0 << 160;
        QTest::newRow("event list that stops changing")
            << "event-stalled" << false << AppLocalizations::of().downloadLiveStreamStopped() << 1 << 0.0
            << 0;
        QTest::newRow("ad stitched in, clock restarts") << "ad" << true << "" << 1 << 10.0 << 160;
        QTest::newRow("clock jumps at a discontinuity") << "jump" << true << "" << 1 << 5.0 << 160;
        QTest::newRow("whole-second EXTINF, segments of 1.4 s") << "coarse" << true << "" << 1 << 7.0 << 160;
        QTest::newRow("last segment a page (decimal EXTINF)")
            << "last-page" << false << "seg_007.ts is no media" << -3 << 0.0 << 0;
        QTest::newRow("last segment a page (whole-second EXTINF)")
            << "last-page-coarse" << false << "seg_007.ts is no media" << 0 << 0.0 << 0;
        QTest::newRow("redundant variant, first copy 404") << "redundant" << true << "" << 1 << 2.0 << 320;
        QTest::newRow("best variant without RESOLUTION") << "no-resolution" << true << "" << 1 << 2.0 << 320;
        QTest::newRow("playlist of 4.6 MB") << "long" << true << "" << 1 << double(kLongSegments) << 160;
        QTest::newRow("picture still for 1.6 s") << "still" << true << "" << 1 << 6.0 << 160;
        QTest::newRow("picture still for 1.6 s, no sound") << "still-mute" << true << "" << 1 << 6.0 << 160;
        // A lost segment of any stream fails, whatever the other streams say.
        QTest::newRow("separate sound, video segments 4-6 a page (TS)")
            << "split-ts-page" << false << "/m/split/v/seg_0004.ts is no media" << -3 << 0.0 << 0;
        QTest::newRow("separate sound, video segments 4-6 empty (CMAF)")
            << "split-cmaf-empty" << false << "/m/cmaf/v/seg_0004.m4s is no media (it begins with nothing)"
            << -3 << 0.0 << 0;
        QTest::newRow("separate sound, video segments 4-6 lost only to FFmpeg")
            << "split-ffmpeg-lost" << false << "the output's video skips 3.0 s at 4.0 s" << 3 << 0.0 << 0;
        QTest::newRow("slides, one a segment, segment 4 lost only to FFmpeg")
            << "slides-lost" << false << "the output's video has no picture of the part at 4.0 s" << 3 << 0.0
            << 0;
        QTest::newRow("no sound, segment 5 a page")
            << "mute-page" << false << "/m/split/v/seg_0005.ts is no media" << -3 << 0.0 << 0;
        QTest::newRow("discontinuities, whole-second EXTINF, a segment a page")
            << "ad-coarse-page" << false << "/m/two/seg_004.ts is no media" << -3 << 0.0 << 0;
        QTest::newRow("last segment says \"Gone\" (whole-second EXTINF)")
            << "gone-end" << false << "seg_007.ts is no media (it begins with \"Gone\")" << 0 << 0.0 << 0;
        QTest::newRow("EXTINF cut to whole seconds (9.6 s written 9)")
            << "cut" << true << "" << 1 << 48.0 << 160;
    }
    void shapes() {
        QFETCH(QString, shape);
        QFETCH(bool, completed);
        QFETCH(QString, message);
        QFETCH(int, runs);
        QFETCH(double, seconds);
        QFETCH(int, width);
        EngineFixture f;
        f.server.serveDirectory("/m/", m_media.path());
        QString link = f.server.url("/hls/index.m3u8");
        const auto serve = [&f](const QString& path, const QByteArray& text) {
            f.server.routeResponse("GET", path, TestHttpResponse::text(text));
        };
        QList<Line> main = mainSegments(0, 7);
        if (shape == "sample-aes-ctr") {
            main.prepend(
                {"#EXT-X-KEY:METHOD=SAMPLE-AES-CTR,URI=\"/keys/k.bin\",KEYFORMAT=\"urn:uuid:edef8ba9\"", ""});
            serve("/hls/index.m3u8", mediaPlaylist(main, kHead));
        } else if (shape == "fairplay") {
            main.prepend(
                {"#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"skd://"
                 "asset-1\",KEYFORMAT=\"com.apple.streamingkeydelivery\","
                 "KEYFORMATVERSIONS=\"1\"",
                 ""});
            serve("/hls/index.m3u8",
                  "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=200000,RESOLUTION=160x90\nv.m3u8\n");
            serve("/hls/v.m3u8", mediaPlaylist(main, kHead));
        } else if (shape == "file-key") {
            main.prepend(Line{"#EXT-X-KEY:METHOD=AES-128,URI=\"file:///etc/hostname\"", ""});
            serve("/hls/index.m3u8", mediaPlaylist(main, kHead));
        } else if (shape == "live") {
            serve("/hls/index.m3u8", mediaPlaylist(mainSegments(0, 2), kHead, false));
        } else if (shape == "event" || shape == "event-stalled") {
            // Five segments at first, one more a second, until all eight are listed and the
            // list ends; or five for ever.
            const bool grows = shape == "event";
            auto clock = std::make_shared<QElapsedTimer>();
            f.server.route("GET", "/hls/index.m3u8", [clock, grows](const TestHttpRequest&) {
                if (!clock->isValid()) {
                    clock->start();
                }
                const int listed = grows ? std::min<int>(8, 5 + int(clock->elapsed() / 1000)) : 5;
                return TestHttpResponse::text(mediaPlaylist(
                    mainSegments(0, listed - 1), kHead + "#EXT-X-PLAYLIST-TYPE:EVENT\n", listed == 8));
            });
        } else if (shape == "ad") {
            QList<Line> segments = mainSegments(0, 3);
            segments.append(Line{"#EXT-X-DISCONTINUITY", ""});
            segments.append(Line{"1.000000", "/m/ad/seg_000.ts"});
            segments.append(Line{"1.000000", "/m/ad/seg_001.ts"});
            segments.append(Line{"#EXT-X-DISCONTINUITY", ""});
            segments.append(mainSegments(4, 7));
            serve("/hls/index.m3u8", mediaPlaylist(segments, kHead));
        } else if (shape == "jump") {
            QList<Line> segments = mainSegments(0, 1);
            segments.append(Line{"#EXT-X-DISCONTINUITY", ""});
            segments.append(mainSegments(5, 7));
            serve("/hls/index.m3u8", mediaPlaylist(segments, kHead));
        } else if (shape == "coarse") {
            QList<Line> segments;
            for (int at = 0; at < 5; ++at) {
                segments.append(
                    {"1", QStringLiteral("/m/coarse/seg_%1.ts").arg(at, 3, 10, QLatin1Char('0'))});
            }
            serve("/hls/index.m3u8", mediaPlaylist(segments, kIntegerHead));
        } else if (shape == "last-page" || shape == "last-page-coarse") {
            const bool coarse = shape == "last-page-coarse";
            const QList<Line> segments = mainSegments(0, 7, coarse ? "1" : "1.000000");
            serve("/hls/index.m3u8", mediaPlaylist(segments, coarse ? kIntegerHead : kHead));
            f.server.routeResponse("GET", "/m/main/seg_007.ts", TestHttpResponse::text(kExpiredPage));
        } else if (shape == "redundant") {
            serve("/hls/index.m3u8",
                  "#EXTM3U\n"
                  "#EXT-X-STREAM-INF:BANDWIDTH=600000,RESOLUTION=320x180,CODECS=\"avc1.42c00d,mp4a.40.2\"\n"
                  "/gone/large/index.m3u8\n"
                  "#EXT-X-STREAM-INF:BANDWIDTH=200000,RESOLUTION=160x90,CODECS=\"avc1.42c00d,mp4a.40.2\"\n"
                  "/m/small/index.m3u8\n"
                  "#EXT-X-STREAM-INF:BANDWIDTH=600000,RESOLUTION=320x180,CODECS=\"avc1.42c00d,mp4a.40.2\"\n"
                  "/m/large/index.m3u8\n");
        } else if (shape == "no-resolution") {
            serve("/hls/index.m3u8",
                  "#EXTM3U\n"
                  "#EXT-X-STREAM-INF:BANDWIDTH=300000,RESOLUTION=160x90\n/m/small/index.m3u8\n"
                  "#EXT-X-STREAM-INF:BANDWIDTH=1100000\n/m/large/index.m3u8\n");
        } else if (shape == "long") {
            // Each segment's link signed, as CDNs sign them.
            const QString signature =
                QStringLiteral("?Policy=%1&Signature=x").arg(QString(kSignatureChars, u'a'));
            QList<Line> segments;
            for (int at = 0; at < kLongSegments; ++at) {
                segments.append(
                    {"1.000000",
                     QStringLiteral("/m/long/seg_%1.ts").arg(at, 4, 10, QLatin1Char('0')) + signature});
            }
            serve("/hls/index.m3u8", mediaPlaylist(segments, kHead));
        } else if (shape == "still" || shape == "still-mute") {
            QFile playlist(m_media.path() + '/' + shape + "/index.m3u8");
            QVERIFY(playlist.open(QIODevice::ReadOnly));
            serve("/hls/index.m3u8", playlist.readAll().replace("seg_", "/m/" + shape.toUtf8() + "/seg_"));
        } else if (shape == "split-ts-page" || shape == "split-cmaf-empty") {
            const bool cmaf = shape == "split-cmaf-empty";
            serve("/hls/index.m3u8", separateSoundMaster(cmaf ? "/m/cmaf" : "/m/split"));
            for (int at = 4; at <= 6; ++at) {
                f.server.routeResponse(
                    "GET",
                    cmaf ? QStringLiteral("/m/cmaf/v/seg_%1.m4s").arg(at, 4, 10, QLatin1Char('0'))
                         : QStringLiteral("/m/split/v/seg_%1.ts").arg(at, 4, 10, QLatin1Char('0')),
                    cmaf ? emptySegment() : TestHttpResponse::text(kExpiredPage));
            }
        } else if (shape == "split-ffmpeg-lost") {
            // Media to a look at a segment's head, a page to FFmpeg's read of it: only the
            // picture itself tells.
            serve("/hls/index.m3u8", separateSoundMaster("/m/split"));
            for (int at = 4; at <= 6; ++at) {
                const QString name = QStringLiteral("seg_%1.ts").arg(at, 4, 10, QLatin1Char('0'));
                TestHttpResponse media;
                media.filePath = m_media.path() + "/split/v/" + name;
                f.server.route("GET", "/m/split/v/" + name, [media](const TestHttpRequest& request) {
                    return request.header("Range") == "bytes=0-1023" ? media
                                                                     : TestHttpResponse::text(kExpiredPage);
                });
            }
        } else if (shape == "slides-lost") {
            QFile playlist(m_media.path() + "/slides/index.m3u8");
            QVERIFY(playlist.open(QIODevice::ReadOnly));
            serve("/hls/index.m3u8", playlist.readAll().replace("seg_", "/m/slides/seg_"));
            TestHttpResponse media;
            media.filePath = m_media.path() + "/slides/seg_0004.ts";
            f.server.route("GET", "/m/slides/seg_0004.ts", [media](const TestHttpRequest& request) {
                return request.header("Range") == "bytes=0-1023" ? media
                                                                 : TestHttpResponse::text(kExpiredPage);
            });
        } else if (shape == "mute-page") {
            link = f.server.url("/m/split/v/index.m3u8");
            f.server.routeResponse("GET", "/m/split/v/seg_0005.ts", TestHttpResponse::text(kExpiredPage));
        } else if (shape == "ad-coarse-page") {
            // Two-second segments stated in whole seconds around an ad: FFmpeg joins the clock
            // over the missing segment, and the whole-second sum would allow for it.
            QList<Line> segments;
            for (int at = 0; at < 6; ++at) {
                if (at == 3) {
                    segments << Line{"#EXT-X-DISCONTINUITY", ""} << Line{"1", "/m/ad/seg_000.ts"}
                             << Line{"1", "/m/ad/seg_001.ts"} << Line{"#EXT-X-DISCONTINUITY", ""};
                }
                segments << Line{"2", QStringLiteral("/m/two/seg_%1.ts").arg(at, 3, 10, QLatin1Char('0'))};
            }
            serve("/hls/index.m3u8", mediaPlaylist(segments, kIntegerHead));
            f.server.routeResponse("GET", "/m/two/seg_004.ts", TestHttpResponse::text(kExpiredPage));
        } else if (shape == "gone-end") {
            serve("/hls/index.m3u8", mediaPlaylist(mainSegments(0, 7, "1"), kIntegerHead));
            f.server.routeResponse("GET", "/m/main/seg_007.ts", TestHttpResponse::text("Gone"));
        } else if (shape == "cut") {
            QList<Line> segments;
            for (int at = 0; at < 5; ++at) {
                segments.append({"9", QStringLiteral("/m/cut/seg_%1.ts").arg(at, 4, 10, QLatin1Char('0'))});
            }
            serve("/hls/index.m3u8", mediaPlaylist(segments, "#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n"));
        }
        QTemporaryDir work;
        const QString runsFile = work.filePath("runs");
        StubFfmpeg ffmpeg(countedFfmpeg(runsFile));

        const DownloadHistoryModel started = f.start(link, "Best Quality", "Show", qint64(seconds));
        QVERIFY(f.waitForEnd(started.id, 120000));

        const DownloadProgress last = f.eventsOf(started.id).last();
        if (runs >= 0) {
            QCOMPARE(linesOf(runsFile).size(), runs);
        } else if (runs < -1) {
            QVERIFY(linesOf(runsFile).size() <= -runs);
            QVERIFY2(last.errorMessage.value_or("").endsWith("after 3 attempts"),
                     qPrintable(last.errorMessage.value_or("-")));
        }
        if (!completed) {
            QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
            QVERIFY2(last.errorMessage && last.errorMessage->contains(message),
                     qPrintable(last.errorMessage.value_or("-")));
            QVERIFY2(!last.errorMessage->contains("Conversion failed") || runs != 0,
                     qPrintable(*last.errorMessage));
            // What cannot change is not asked again; a segment that answered with a page may
            // answer with media a moment later.
            QCOMPARE(last.errorMessage->endsWith("after 3 attempts"), kRetried.contains(shape));
            QCOMPARE(savedDownloads(), QStringList());
            return;
        }
        QVERIFY2(last.isCompleted, qPrintable(last.errorMessage.value_or("-")));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::completed);
        QCOMPARE(MediaFixtures::probe(started.savePath, "stream=width").section('\n', 0, 0),
                 QStringLiteral("width=%1").arg(width));
        const double video = secondsOf(started.savePath, "stream=duration");
        QVERIFY2(std::abs(video - seconds) < 0.1, qPrintable(QString::number(video)));
    }

    // The reply decides what a link is, and the list as it stands at the end of FFmpeg's read
    // decides whether it was whole: a file behind a link that names a playlist is saved as the
    // file, a page fails at once; an event list that pauses a while is followed to its end; a
    // server that refuses ranges is read whole; a playlist with white space or a byte-order
    // mark before its header is read all the same.
    void repliesDecide_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("message");  // part of the failure's message
        QTest::addColumn<int>("runs");         // ffmpeg runs
        QTest::addColumn<double>("seconds");   // the saved picture's length

        QTest::newRow("event list that pauses for six target durations")
            << "event-pause" << true << "" << 1 << 8.0;
        QTest::newRow("MP4 behind a link with .m3u8 in its query") << "mp4-query" << true << "" << 0 << 2.0;
        QTest::newRow("page behind a link with .m3u8 in its query")
            << "page-query" << false << AppLocalizations::of().downloadServerSentPage() << 0 << 0.0;
        QTest::newRow("segments answer 416 to a range") << "range-refused" << true << "" << 1 << 7.0;
        QTest::newRow("byte-order mark before the header") << "mark" << true << "" << 1 << 8.0;
        QTest::newRow("blank lines and spaces before the header") << "blank" << true << "" << 1 << 8.0;
        QTest::newRow("event list behind a byte-order mark") << "mark-event" << true << "" << 1 << 8.0;
        QTest::newRow("byte-order mark before a master and its variant")
            << "mark-master" << true << "" << 1 << 8.0;
    }
    void repliesDecide() {
        QFETCH(QString, shape);
        QFETCH(bool, completed);
        QFETCH(QString, message);
        QFETCH(int, runs);
        QFETCH(double, seconds);
        EngineFixture f;
        f.server.serveDirectory("/m/", m_media.path());
        QString link = f.server.url("/hls/index.m3u8");
        const auto serve = [&f](const QString& path, const QByteArray& text) {
            f.server.routeResponse("GET", path, TestHttpResponse::text(text));
        };
        if (shape == "event-pause") {
            // Three segments, then nothing new for six target durations (2 s each), then the
            // rest and the end: FFmpeg waits for it, and so must the download.
            auto clock = std::make_shared<QElapsedTimer>();
            f.server.route("GET", "/hls/index.m3u8", [clock](const TestHttpRequest&) {
                if (!clock->isValid()) {
                    clock->start();
                }
                const int listed = clock->elapsed() < 12000 ? 3 : 8;
                return TestHttpResponse::text(mediaPlaylist(
                    mainSegments(0, listed - 1),
                    "#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-PLAYLIST-TYPE:EVENT\n", listed == 8));
            });
        } else if (shape == "mp4-query" || shape == "page-query") {
            link = f.server.url("/clip20.mp4?alt=index.m3u8");
            if (shape == "mp4-query") {
                TestHttpResponse clip;
                clip.filePath = m_media.path() + "/clip.mp4";
                clip.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("video/mp4")));
                f.server.routeResponse("GET", "/clip20.mp4", clip);
            } else {
                serve("/clip20.mp4", kExpiredPage);
            }
        } else if (shape == "range-refused") {
            // Whole-second EXTINF, so both ends are looked at before FFmpeg runs.
            QList<Line> segments;
            for (int at = 0; at < 5; ++at) {
                segments.append({"1", QStringLiteral("/r/seg_%1.ts").arg(at, 3, 10, QLatin1Char('0'))});
            }
            serve("/hls/index.m3u8", mediaPlaylist(segments, kIntegerHead));
            const QString folder = m_media.path() + "/coarse";
            f.server.route("GET", "/r/seg_000.ts", [folder](const TestHttpRequest& request) {
                return segmentRefusingRanges(folder + "/seg_000.ts", request);
            });
            f.server.route("GET", "/r/seg_004.ts", [folder](const TestHttpRequest& request) {
                return segmentRefusingRanges(folder + "/seg_004.ts", request);
            });
            for (int at = 1; at < 4; ++at) {
                TestHttpResponse segment;
                segment.filePath = folder + QStringLiteral("/seg_%1.ts").arg(at, 3, 10, QLatin1Char('0'));
                f.server.routeResponse("GET", QStringLiteral("/r/seg_%1.ts").arg(at, 3, 10, QLatin1Char('0')),
                                       segment);
            }
        } else if (shape == "mark" || shape == "blank") {
            const QByteArray before = shape == "mark" ? QByteArray("\xEF\xBB\xBF") : QByteArray("\r\n \n  ");
            serve("/hls/index.m3u8", before + mediaPlaylist(mainSegments(0, 7), kHead));
        } else if (shape == "mark-event") {
            // Five segments at first, one more a second until all eight are listed and it ends.
            auto clock = std::make_shared<QElapsedTimer>();
            f.server.route("GET", "/hls/index.m3u8", [clock](const TestHttpRequest&) {
                if (!clock->isValid()) {
                    clock->start();
                }
                const int listed = std::min<int>(8, 5 + int(clock->elapsed() / 1000));
                return TestHttpResponse::text(
                    "\xEF\xBB\xBF" + mediaPlaylist(mainSegments(0, listed - 1),
                                                   kHead + "#EXT-X-PLAYLIST-TYPE:EVENT\n", listed == 8));
            });
        } else if (shape == "mark-master") {
            serve("/hls/index.m3u8",
                  "\xEF\xBB\xBF#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=200000,RESOLUTION=160x90\nv/list.m3u8\n");
            QList<Line> segments;
            for (int at = 0; at < 8; ++at) {
                segments.append(
                    {"1.000000", QStringLiteral("../../m/main/seg_%1.ts").arg(at, 3, 10, QLatin1Char('0'))});
            }
            serve("/hls/v/list.m3u8", "\xEF\xBB\xBF\n" + mediaPlaylist(segments, kHead));
        }
        QTemporaryDir work;
        const QString runsFile = work.filePath("runs");
        StubFfmpeg ffmpeg(countedFfmpeg(runsFile));
        LogCapture log;

        const DownloadHistoryModel started = f.start(link, "Best Quality", "Show", qint64(seconds));
        QVERIFY(f.waitForEnd(started.id, 120000));
        if (shape.startsWith("mark") || shape == "blank") {
            // The playlist's copy is read for what the output must hold as FFmpeg reads it: a
            // file whose segments are on the web.
            QVERIFY2(!log.contains("Input not probed"), qPrintable(log.allLines().join('\n')));
        }

        const DownloadProgress last = f.eventsOf(started.id).last();
        QCOMPARE(linesOf(runsFile).size(), runs);
        if (!completed) {
            QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
            QVERIFY2(last.errorMessage && last.errorMessage->contains(message) &&
                         !last.errorMessage->contains("after 3 attempts"),
                     qPrintable(last.errorMessage.value_or("-")));
            QCOMPARE(savedDownloads(), QStringList());
            return;
        }
        QVERIFY2(last.isCompleted, qPrintable(last.errorMessage.value_or("-")));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::completed);
        QCOMPARE(MediaFixtures::probe(started.savePath, "stream=width").section('\n', 0, 0),
                 QStringLiteral("width=160"));
        const double video = secondsOf(started.savePath, "stream=duration");
        QVERIFY2(std::abs(video - seconds) < 0.1, qPrintable(QString::number(video)));
        // No copy of a playlist is left behind.
        QCOMPARE(QDir(AppPaths::temporaryDir()).entryList({"hls_*"}, QDir::Files), QStringList());
    }

    // A hostile master (the one stream on as many links as a master may list, as many
    // renditions of its sound) and a media list at the size limit (a million segments, 64 MiB):
    // read in a moment, and a cancel or a quit during the read ends the work at once; a quit
    // never waits for it. What is asked next
    // never answers, so the download is still running when it is stopped.
    void hugePlaylistStopsAtCancelAndQuit_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("quit");
        QTest::newRow("master of 100,000 copies, cancelled") << "master" << false;
        QTest::newRow("master of 100,000 copies, quit") << "master" << true;
        QTest::newRow("list of a million segments, cancelled") << "list" << false;
        QTest::newRow("list of a million segments, quit") << "list" << true;
    }
    void hugePlaylistStopsAtCancelAndQuit() {
        QFETCH(QString, shape);
        QFETCH(bool, quit);
        EngineFixture f;
        TestHttpResponse silent;
        silent.delayMs = -1;
        QByteArray text = "#EXTM3U\n";
        if (shape == "master") {
            // As many renditions of the one sound group, its DEFAULT one last.
            for (int at = 0; at < HlsPlaylist::kMostRenditions; ++at) {
                text += "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"n" + QByteArray::number(at) +
                        "\",DEFAULT=" + (at + 1 == HlsPlaylist::kMostRenditions ? "YES" : "NO") +
                        ",URI=\"/stall/a.m3u8\"\n";
            }
            for (int at = 0; at < HlsPlaylist::kMostVariants; ++at) {
                text +=
                    "#EXT-X-STREAM-INF:BANDWIDTH=900000,RESOLUTION=640x360,CODECS=\"avc1.4d401f\",AUDIO="
                    "\"aud\"\n"
                    "/stall/v" +
                    QByteArray::number(at) + ".m3u8\n";
            }
            f.server.routeResponse("GET", "/stall/v0.m3u8", silent);
        } else {
            // Whole seconds: its first segment is looked at before FFmpeg runs.
            text += "#EXT-X-TARGETDURATION:1\n";
            text.reserve(64 * 1024 * 1024);
            for (int at = 0; at < 1'000'000; ++at) {
                text += "#EXTINF:1,\n/stall/seg_" + QByteArray::number(at) +
                        ".ts?sig=" + QByteArray(24, 'a') + '\n';
            }
            text += "#EXT-X-ENDLIST\n";
            f.server.routeResponse("GET", "/stall/seg_0.ts", silent);
        }
        f.server.routeResponse("GET", "/hls/index.m3u8", TestHttpResponse::text(text));
        QTemporaryDir work;
        const QString runsFile = work.filePath("runs");
        StubFfmpeg ffmpeg(countedFfmpeg(runsFile));

        const DownloadHistoryModel started = f.start(f.server.url("/hls/index.m3u8"), "Best Quality", "Show");
        QTRY_VERIFY_WITH_TIMEOUT(f.server.requestCount("/hls/index.m3u8") == 1, 30000);
        // Stopped while the list is read, or soon after, when the read has been quick.
        QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() > 0; }, 3000);
        if (quit) {
            QCOMPARE(f.engine->abandonAll(), QList<QString>{started.id});
        } else {
            awaitTask(f.engine->cancelDownload(started.id));
            QCOMPARE(f.record(started.id)->status, DownloadStatus::canceled);
        }
        // Nothing is left reading: the pool a quit waits for is free.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        QVERIFY(f.waitForEnd(started.id, 30000));
        QCOMPARE(f.record(started.id)->status, quit ? DownloadStatus::downloading : DownloadStatus::canceled);
        QCOMPARE(linesOf(runsFile).size(), 0);
        QCOMPARE(savedDownloads(), QStringList());
    }

private:
    QTemporaryDir m_media;
};

QTEST_GUILESS_MAIN(DownloadHlsShapesTest)
#include "tst_download_hls_shapes.moc"
