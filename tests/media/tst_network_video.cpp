/*
 * Serves a copy of a generated clip from a local HTTP server and opens it with controllers made by
 * forNetworkUrl. initTestCase makes the clip, rewrites it so its index comes first, and opens the
 * raw file once locally, skipping every test if ffmpeg or H.264 decoding is missing. It then
 * routes /clip.mp4 to the file and /gone.mp4 to a 403 reply before the server listens. The tests
 * check that the reachable stream opens paused on a frame of the clip's shape and then plays, that
 * an error status makes initialize throw, and that sources other than http or https URLs are
 * refused.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/core/app_exception.h"
#include "platform/logging/logger.h"
#include "platform/media/qt_video_controller.h"
#include "support/media_fixtures.h"
#include "support/test_environment.h"
#include "support/test_http_server.h"
#include "support/wait_for_task.h"

// Network players through Qt Multimedia's GStreamer backend, against a local server.
class NetworkVideoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
        m_env = std::make_unique<TestEnvironment>();
        // A 1.5 s clip at 160×90; an empty path means ffmpeg failed, so the case is skipped rather
        // than failed.
        const QString raw = MediaFixtures::makeVideo(m_dir.filePath(QStringLiteral("raw.mp4")), 1.5, 160, 90);
        if (raw.isEmpty()) {
            QSKIP("ffmpeg could not make the test clip");
        }
        // A stream is read front to back: the index goes first.
        m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
        // With -c copy the streams are copied unchanged and only the file's layout is rewritten,
        // so clip.mp4 holds the same frames as raw.mp4.
        QVERIFY(MediaFixtures::run(
            QStringLiteral("ffmpeg"),
            {QStringLiteral("-y"), QStringLiteral("-i"), raw, QStringLiteral("-c"), QStringLiteral("copy"),
             QStringLiteral("-movflags"), QStringLiteral("+faststart"), m_clip}));
        // The local file is opened first so a missing decoder shows up once as a skip, not as
        // failures in every network test.
        QtVideoController probe(raw);
        try {
            TestTasks::waitFor(probe.initialize());
        } catch (const std::exception& error) {
            QSKIP(qPrintable(QStringLiteral("Qt Multimedia cannot decode H.264 here: ") +
                             QString::fromUtf8(error.what())));
        }
        // /clip.mp4 sends the file as video/mp4; /gone.mp4 answers 403 with the body "gone", the
        // failing case below.
        TestHttpResponse clip;
        clip.filePath = m_clip;
        clip.headers = {{"Content-Type", "video/mp4"}};
        m_server.routeResponse("GET", QStringLiteral("/clip.mp4"), clip);
        m_server.routeResponse("GET", QStringLiteral("/gone.mp4"), TestHttpResponse::text("gone", 403));
        QVERIFY(m_server.listen(true));
    }

    void aStreamOpensPausedOnItsFirstFrame() {
        const auto controller = QtVideoController::forNetworkUrl(m_server.url(QStringLiteral("/clip.mp4")));
        TestTasks::waitFor(controller->initialize());
        QVERIFY(controller->isInitialized());
        QVERIFY(!controller->isPlaying());
        QVERIFY(controller->currentFrame().isValid());
        // 160/90 ≈ 1.778; the reported ratio must come within 0.02 of it.
        QVERIFY(qAbs(controller->aspectRatio() - 160.0 / 90.0) < 0.02);
        QVERIFY(controller->errorDescription().isEmpty());
        TestTasks::waitFor(controller->play());
        QTRY_VERIFY(controller->isPlaying());
    }

    // The 403 reaches initialize as an AppException and leaves the controller uninitialized.
    void anErrorStatusFailsTheOpening() {
        const auto controller = QtVideoController::forNetworkUrl(m_server.url(QStringLiteral("/gone.mp4")));
        QVERIFY_THROWS_EXCEPTION(AppException, TestTasks::waitFor(controller->initialize()));
        QVERIFY(!controller->isInitialized());
    }

    // Each row is a source outside http and https: a file URL, a bare path and an rtsp URL.
    void onlyWebStreamsAreOpened_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("bare path") << QStringLiteral("/etc/hostname");
        QTest::newRow("other scheme") << QStringLiteral("rtsp://127.0.0.1/clip");
    }
    void onlyWebStreamsAreOpened() {
        QFETCH(QString, url);
        const auto controller = QtVideoController::forNetworkUrl(url);
        try {
            TestTasks::waitFor(controller->initialize());
            // Reaching this line means initialize returned normally, and QFAIL ends the test here.
            QFAIL("opened a source that is not an http or https URL");
        } catch (const AppException& error) {
            // Only the start of the message is compared, so any text after it does not matter.
            QVERIFY(error.message().startsWith(QStringLiteral("Not an http or https URL")));
        }
        QVERIFY(!controller->isInitialized());
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
    QTemporaryDir m_dir;
    QString m_clip;
    // Members are destroyed in reverse order, so the server stops before the temporary folder
    // holding the clip is removed.
    TestHttpServer m_server;
};

QTEST_MAIN(NetworkVideoTest)
#include "tst_network_video.moc"
