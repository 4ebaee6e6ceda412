// A second launch on the same data folder while the first one downloads: the first runs as the
// host runs it (data folder lock, hand-over socket, the production start-up, the download
// engine) and the second is the real program, started without a runtime folder and with
// another one. The second says why it ends in one line and leaves the running download alone.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>

#include "e2e_app.h"
#include "infrastructure/database/download_history_repository.h"
#include "infrastructure/service/ffmpeg_download_service.h"
#include "platform/core/single_instance.h"
#include "platform/paths/app_paths.h"
#include "support/media_fixtures.h"
#include "support/test_environment.h"
#include "support/test_http_server.h"
#include "support/wait_for_task.h"

namespace {
const QString kProgram = QStringLiteral(KLIPVANE_BINARY_DIR "/Klipvane");

struct Launch {
    int exitCode = -1;
    QString errors;
};

// The program with this process's environment, the runtime folder changed (or removed when
// `runtime` is empty). The event loop keeps turning meanwhile, so the first instance answers.
Launch launchSecond(const QString& runtime) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (runtime.isEmpty()) {
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    } else {
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    }
    QProcess second;
    second.setProcessEnvironment(environment);
    second.setStandardOutputFile(QProcess::nullDevice());
    second.start(kProgram, {});
    Launch launch;
    if (!second.waitForStarted() ||
        !QTest::qWaitFor([&second] { return second.state() == QProcess::NotRunning; }, 30000)) {
        second.kill();
        second.waitForFinished();
        return launch;
    }
    launch.exitCode = second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    launch.errors = QString::fromUtf8(second.readAllStandardError()).trimmed();
    return launch;
}
}  // namespace

class InstanceRoadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondLaunchFromAnotherSessionLeavesTheDownloadAlone() {
        if (!QFile::exists(kProgram)) {
            QSKIP("the program is not built");
        }
        E2eApp app;
        // Whole media: a file saved as fetched must read as such.
        const QByteArray served =
            MediaFixtures::videoOfSize(app.env().root() + QStringLiteral("/served.mp4"), 1'500'000);
        QVERIFY(!served.isEmpty());
        TestHttpServer server;
        TestHttpResponse slow;
        slow.body = served;
        slow.bytesPerSecond = 120'000;  // about twelve seconds: both launches happen meanwhile
        server.routeResponse("POST", QStringLiteral("/api/tiktok/stream"), slow);
        QVERIFY(server.listen(true));
        E2eApp::useBackend(server.url(QStringLiteral("/api")));

        // As the host does it: the folder is locked before the start-up reads anything.
        SingleInstance instance;
        QVERIFY(instance.tryBecomePrimary());
        QSignalSpy raised(&instance, &SingleInstance::activationRequested);
        QVERIFY(app.start(QSize(960, 875)));

        DownloadStartRequest request;
        request.title = QStringLiteral("Kept running");
        request.url = QStringLiteral("https://media.example/v/1.mp4");
        request.format = QStringLiteral("Best Quality");
        request.proxyType = QStringLiteral("tiktok");  // saved as fetched, byte for byte
        const DownloadHistoryModel started =
            TestTasks::waitFor(FfmpegDownloadService::instance().startDownload(request));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started.savePath + ".temp"), 10000);

        const QString otherRuntime = app.env().root() + QStringLiteral("/other-runtime");
        for (const QString& runtime : {QString(), otherRuntime}) {
            const Launch second = launchSecond(runtime);
            QCOMPARE(second.exitCode, 1);
            QVERIFY2(!second.errors.contains(QLatin1Char('\n')), qPrintable(second.errors));
            QVERIFY2(
                second.errors.contains(QStringLiteral("Klipvane is already running on the data folder ") +
                                       AppPaths::databaseDir()),
                qPrintable(second.errors));
            QVERIFY2(second.errors.contains(QStringLiteral("in another session")), qPrintable(second.errors));
            // The running download was not taken for an interrupted one.
            const auto record = TestTasks::waitFor(DownloadHistoryRepository::instance().getById(started.id));
            QCOMPARE(record->status, DownloadStatus::downloading);
            QVERIFY(QFile::exists(started.savePath + ".temp"));
        }
        QCOMPARE(raised.size(), 0);

        QTRY_VERIFY_WITH_TIMEOUT(
            TestTasks::waitFor(DownloadHistoryRepository::instance().getById(started.id))->status ==
                DownloadStatus::completed,
            60000);
        QFile saved(started.savePath);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll() == served);
        QVERIFY(!QFile::exists(started.savePath + ".temp"));
    }
};

QTEST_MAIN(InstanceRoadTest)
#include "tst_instance_road.moc"
