#include <QFile>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include "platform/core/app_exception.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "support/await_task.h"
#include "support/media_fixtures.h"
#include "support/test_http_server.h"

using ProbeMethod = FFmpegSessionManager::ProbeMethod;

namespace {
QString describe(const MediaProbe& probe) {
    QString text = QStringLiteral("%1 %2 ms %3 B %4 bit/s")
                       .arg(probe.formatName)
                       .arg(probe.durationMs)
                       .arg(probe.size)
                       .arg(probe.bitRate);
    for (const MediaStreamInfo& stream : probe.streams) {
        text += QStringLiteral("\n  #%1 kind %2 %3 %4x%5 %6 ms %7 Hz %8 ch")
                    .arg(stream.index)
                    .arg(int(stream.kind))
                    .arg(stream.codecName)
                    .arg(stream.width)
                    .arg(stream.height)
                    .arg(stream.durationMs)
                    .arg(stream.sampleRate)
                    .arg(stream.channels);
    }
    return text;
}

MediaProbe probeWith(ProbeMethod method, const QString& input) {
    FFmpegSessionManager manager;
    manager.setProbeMethod(method);
    return awaitTask(manager.probe(input));
}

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
        QTest::newRow("mp4 over http") << "clip.mp4" << true << true << true;
        QTest::newRow("hls over http") << "hls/index.m3u8" << true << true << true;
    }

    void inProcessReadsWhatFFprobeReads() {
        QFETCH(QString, name);
        QFETCH(bool, video);
        QFETCH(bool, audio);
        QFETCH(bool, overHttp);
        const QString file = path(name);
        if (!QFile::exists(file)) {
            QString made;
            if (name.startsWith(QLatin1String("hls/"))) {
                made = MediaFixtures::makeHls(path(QStringLiteral("hls")), 3.0);
            } else if (video) {
                made = MediaFixtures::makeVideo(file, 1.5, 176, 144, audio);
            } else {
                made = MediaFixtures::makeAudio(file, 1.5);
            }
            QVERIFY2(!made.isEmpty(), qPrintable(name));
        }
        TestHttpServer server;
        QVERIFY(server.listen());
        server.serveDirectory(QStringLiteral("/media/"), m_dir.path());
        const QString input = overHttp ? server.url(QStringLiteral("/media/") + name) : file;

        const MediaProbe inProcess = probeWith(ProbeMethod::InProcess, input);
        const MediaProbe ffprobe = probeWith(ProbeMethod::FFprobe, input);
        QVERIFY2(inProcess == ffprobe, qPrintable(QStringLiteral("in-process: ") + describe(inProcess) +
                                                  QStringLiteral("\nffprobe: ") + describe(ffprobe)));
        // Not two empty readings.
        QVERIFY(!inProcess.formatName.isEmpty());
        QVERIFY2(inProcess.durationMs > 1000, qPrintable(describe(inProcess)));
        QCOMPARE(inProcess.hasVideo(), video);
        QCOMPARE(inProcess.hasAudio(), audio);
        for (const MediaStreamInfo& stream : inProcess.streams) {
            QVERIFY(!stream.codecName.isEmpty());
            if (stream.kind == MediaStreamKind::Video) {
                const bool hls = name.startsWith(QLatin1String("hls/"));
                QCOMPARE(QSize(stream.width, stream.height), hls ? QSize(160, 120) : QSize(176, 144));
            }
            if (stream.kind == MediaStreamKind::Audio) {
                QVERIFY(stream.sampleRate > 0);
                QCOMPARE(stream.channels, 1);
            }
        }
    }

    void unreadableFilesAreRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<ProbeMethod>("method");
        const QString clip = MediaFixtures::makeVideo(path(QStringLiteral("whole.mp4")), 1.0, 160, 120);
        QFile file(clip);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        QVERIFY(whole.size() > 1000);
        QByteArray garbage;
        for (int i = 0; i < 4096; ++i) {
            garbage.append(char((i * 7919 + 13) % 251));
        }
        for (const ProbeMethod method : {ProbeMethod::InProcess, ProbeMethod::FFprobe}) {
            const char* suffix = method == ProbeMethod::InProcess ? "" : ", ffprobe";
            QTest::addRow("empty%s", suffix) << QByteArray() << method;
            QTest::addRow("garbage%s", suffix) << garbage << method;
            QTest::addRow("first half of an mp4%s", suffix) << whole.left(whole.size() / 2) << method;
            QTest::addRow("text named mp4%s", suffix) << QByteArray("not a video\n") << method;
        }
    }

    void unreadableFilesAreRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(ProbeMethod, method);
        const QString file = path(QStringLiteral("broken.mp4"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        const std::optional<QString> failure = failureOf(method, file);
        QVERIFY2(failure.has_value(), "read as media");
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
        never.delayMs = -1;
        server.routeResponse("GET", QStringLiteral("/stalled.mp4"), never);
        FFmpegSessionManager manager;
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
        QTRY_COMPARE_WITH_TIMEOUT(server.requestCount(QStringLiteral("/stalled.mp4")), 1, 10000);
        if (endAll) {
            QTest::qWait(200);
            QVERIFY(!done);
            manager.endAll();
        }
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(failure.has_value());
        QVERIFY2(failure->contains(QLatin1String("Media cannot be read")), qPrintable(*failure));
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
        const std::optional<QString> failure =
            failureOf(ProbeMethod::InProcess, server.url(QStringLiteral("/list.m3u8")));
        QVERIFY2(failure.has_value(), "a local file was read through a playlist");
    }
};

QTEST_GUILESS_MAIN(TestMediaProbe)
#include "tst_media_probe.moc"
