/*
 * Tests the local analytics and crash-reporting clients and the services that wrap them. Events
 * are appended as JSON lines to files in a per-test data directory, rotated at a size limit and
 * sent in batches. Crash reports are separate JSON files, capped in number, that are sent and then
 * deleted. init starts a TestHttpServer whose "/events" and "/crashes" routes record every posted
 * JSON body in m_received and answer with m_collectorStatus, so tests can make the collector
 * refuse. cleanup clears the service instances and the default app before dropping the server and
 * the environment.
 */
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <csignal>

#include "cloud_test_kit.h"
#include "infrastructure/service/firebase_analytics_service.h"
#include "infrastructure/service/firebase_crashlytics_service.h"
#include "platform/cloud/cloud_analytics.h"
#include "platform/cloud/cloud_crash_reporting.h"
#include "platform/cloud/cloud_exception.h"
#include "support/log_capture.h"
#include "support/test_environment.h"
#include "support/test_http_server.h"
#include "support/wait_for_task.h"

namespace {
// Reads newline-separated JSON objects and skips blank lines; a missing file yields an empty list.
QList<QJsonObject> jsonLines(const QString& path) {
    QList<QJsonObject> lines;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty()) {
                lines << QJsonDocument::fromJson(line).object();
            }
        }
    }
    return lines;
}

QJsonObject readReport(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}
}  // namespace

class AnalyticsCrashTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<TestHttpServer> m_server;
    QList<QJsonObject> m_received;
    // Status that both collector routes answer with; a test sets 500 to make sends fail.
    int m_collectorStatus = 200;

    // Both clients use this directory under the environment root, so a second client made in the
    // same test sees the first one's files.
    QString dataDir() const { return m_environment->root() + QStringLiteral("/cloud-data"); }
    // An empty URL is passed when a test needs no collector.
    std::shared_ptr<CloudAnalytics> analytics(bool withCollector, CloudAnalyticsLimits limits = {}) {
        return std::make_shared<CloudAnalytics>(dataDir(),
                                                withCollector ? QUrl(m_server->url("/events")) : QUrl(),
                                                HttpHeaders{}, nullptr, limits);
    }
    std::shared_ptr<CloudCrashReporting> crashes(bool withCollector, int maxReports = 20) {
        return std::make_shared<CloudCrashReporting>(dataDir(),
                                                     withCollector ? QUrl(m_server->url("/crashes")) : QUrl(),
                                                     HttpHeaders{}, nullptr, maxReports);
    }

private Q_SLOTS:
    void init() {
        m_environment = std::make_unique<TestEnvironment>();
        m_server = std::make_unique<TestHttpServer>();
        QVERIFY(m_server->listen());
        m_received.clear();
        m_collectorStatus = 200;
        for (const char* path : {"/events", "/crashes"}) {
            // Both routes share one handler, so m_received does not record which path was posted
            // to.
            m_server->route("POST", QString::fromLatin1(path), [this](const TestHttpRequest& request) {
                m_received << QJsonDocument::fromJson(request.body).object();
                return TestHttpResponse::json("{}", m_collectorStatus);
            });
        }
    }
    void cleanup() {
        FirebaseAnalyticsService::setInstance(nullptr);
        FirebaseCrashlyticsService::setInstance(nullptr);
        CloudApp::deleteDefaultApp();
        m_server.reset();
        m_environment.reset();
    }

    void eventsAreWrittenAsJsonLinesAndLogged() {
        auto client = analytics(false);
        // The service is given a function that returns this client, so no cloud app is needed.
        FirebaseAnalyticsService service([client] { return client; });
        LogCapture log;
        TestTasks::waitFor(service.logEvent(QStringLiteral("create_folder"),
                                            {{QStringLiteral("folder_name"), QStringLiteral("Trips")}}));
        TestTasks::waitFor(service.logEvent(QStringLiteral("click_explore_more_apps")));
        // Each accepted event logs one debug line with its name.
        QCOMPARE(log.lines(LogChannel::Debug),
                 QStringList({"📊 [Analytics] Event logged: create_folder",
                              "📊 [Analytics] Event logged: click_explore_more_apps"}));
        const QList<QJsonObject> lines = jsonLines(client->currentFile());
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].value("name").toString(), QStringLiteral("create_folder"));
        QCOMPARE(lines[0].value("params").toObject().value("folder_name").toString(),
                 QStringLiteral("Trips"));
        QVERIFY(!lines[0].value("time").toString().isEmpty());
        // An event logged without parameters is written with an empty params object.
        QCOMPARE(lines[1].value("params").toObject(), QJsonObject());
    }

    void refusedEventsAreLoggedAndNotWritten_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("parameters");
        // Each row breaks one rule: a space in the name, a reserved prefix, a 41-character name,
        // or a list parameter value.
        QTest::newRow("space in the name") << "create folder" << QVariantMap{};
        QTest::newRow("reserved prefix") << "firebase_x" << QVariantMap{};
        QTest::newRow("too long") << QString(41, QLatin1Char('a')) << QVariantMap{};
        QTest::newRow("list value") << "create_folder" << QVariantMap{{"folder_name", QVariantList{1}}};
    }
    void refusedEventsAreLoggedAndNotWritten() {
        QFETCH(QString, name);
        QFETCH(QVariantMap, parameters);
        auto client = analytics(false);
        FirebaseAnalyticsService service([client] { return client; });
        LogCapture log;
        TestTasks::waitFor(service.logEvent(name, parameters));
        QCOMPARE(log.lines(LogChannel::Debug).size(), 1);
        QVERIFY(log.lines(LogChannel::Debug)[0].startsWith("❌ [Analytics] Error logging event " + name +
                                                           ": [analytics/invalid-argument] "));
        // A refused event is rejected before anything is written, so the file is never created.
        QVERIFY(!QFile::exists(client->currentFile()));
    }

    void theEventFilesStayBounded() {
        CloudAnalyticsLimits limits;
        // A 400-byte limit with 60 events forces rotation, and both the current and the rotated
        // file must stay within it.
        limits.maxFileBytes = 400;
        auto client = analytics(false, limits);
        for (int i = 0; i < 60; ++i) {
            TestTasks::waitFor(client->logEvent(QStringLiteral("e%1").arg(i), {}));
        }
        QVERIFY(QFile::exists(client->rotatedFile()));
        QVERIFY(QFileInfo(client->currentFile()).size() <= limits.maxFileBytes);
        QVERIFY(QFileInfo(client->rotatedFile()).size() <= limits.maxFileBytes);
        const QList<QJsonObject> newest = jsonLines(client->currentFile());
        QCOMPARE(newest.constLast().value("name").toString(), QStringLiteral("e59"));
        const QList<QJsonObject> older = jsonLines(client->rotatedFile());
        // The older file must end just before the newest file begins: if the current file holds 5
        // lines ending at e59, the rotated file ends at e54.
        QCOMPARE(older.constLast().value("name").toString(),
                 QStringLiteral("e%1").arg(59 - newest.size()));  // nothing lost between the two files
    }

    void eventsAreSentInBatchesAndLeaveTheFiles() {
        CloudAnalyticsLimits limits;
        // With a batch size of 2, five events go out as three posts of 2, 2 and 1.
        limits.batchSize = 2;
        auto client = analytics(true, limits);
        for (int i = 0; i < 5; ++i) {
            TestTasks::waitFor(client->logEvent(QStringLiteral("e%1").arg(i), {{QStringLiteral("n"), i}}));
        }
        // While the collector answers 500, flush leaves all five events in the current file.
        m_collectorStatus = 500;
        TestTasks::waitFor(client->flush());
        QCOMPARE(jsonLines(client->currentFile()).size(), 5);  // refused: kept for the next try

        m_collectorStatus = 200;
        m_received.clear();
        TestTasks::waitFor(client->flush());
        QCOMPARE(m_received.size(), 3);
        QStringList names;
        for (const QJsonObject& batch : m_received) {
            // Each batch carries the app version alongside its events.
            QCOMPARE(batch.value("appVersion").toString(), QStringLiteral(KLIPVANE_VERSION));
            for (const QJsonValue& event : batch.value("events").toArray()) {
                names << event.toObject().value("name").toString();
            }
        }
        QCOMPARE(names, QStringList({"e0", "e1", "e2", "e3", "e4"}));
        // Once every batch is accepted, the current file is removed.
        QVERIFY(!QFile::exists(client->currentFile()));
    }

    void withoutACloudAppAnalyticsIsSilent() {
        LogCapture log;
        // Built with no client function and no default app, the service logs one warning with code
        // core/no-app, and later events log nothing.
        FirebaseAnalyticsService service;
        QCOMPARE(log.lines(LogChannel::Debug).size(), 1);
        QVERIFY(log.lines(LogChannel::Debug)[0].startsWith(
            "⚠️ [Analytics] Firebase not initialized, analytics will be disabled: [core/no-app]"));
        log.clear();
        TestTasks::waitFor(service.logEvent(QStringLiteral("create_folder")));
        QVERIFY(log.allLines().isEmpty());
    }

    void recordCallsWriteReports() {
        auto client = crashes(false);
        FirebaseCrashlyticsService service([client] { return client; });
        LogCapture log;
        TestTasks::waitFor(service.setCollectionEnabled(true));
        QCOMPARE(log.lines(LogChannel::Debug), QStringList{"🛡️ [Crashlytics] Collection enabled: true"});
        TestTasks::waitFor(
            service.recordError(QStringLiteral("Exception: disk full"), QStringLiteral("#0 main")));
        TestTasks::waitFor(service.recordUiToolkitError(UiErrorDetails{
            QStringLiteral("bad state"), QStringLiteral("#0 paint"), QStringLiteral("HomePage")}));
        const QStringList files = client->reportFiles();
        QCOMPARE(files.size(), 2);
        QJsonObject first = readReport(files[0]);
        QJsonObject second = readReport(files[1]);
        if (first.value("kind") != QLatin1String("error")) {
            std::swap(first, second);  // written in the same millisecond: order by kind
        }
        QCOMPARE(first.value("error").toString(), QStringLiteral("Exception: disk full"));
        QCOMPARE(first.value("stack").toString(), QStringLiteral("#0 main"));
        // recordError through the service is recorded as fatal, as is the UI toolkit error below.
        QCOMPARE(first.value("fatal").toBool(), true);
        QCOMPARE(first.value("version").toString(), QStringLiteral(KLIPVANE_VERSION));
        QVERIFY(QDateTime::fromString(first.value("time").toString(), Qt::ISODateWithMs).isValid());
        QCOMPARE(second.value("kind").toString(), QStringLiteral("ui"));
        QCOMPARE(second.value("context").toString(), QStringLiteral("HomePage"));
        QCOMPARE(second.value("fatal").toBool(), true);
    }

    void reportsAreBoundedAndCollectionIsRemembered() {
        // A cap of 3 reports leaves only three files after six errors.
        auto client = crashes(false, 3);
        for (int i = 0; i < 6; ++i) {
            TestTasks::waitFor(client->recordError(QStringLiteral("e%1").arg(i), {}, false));
        }
        QCOMPARE(client->reportFiles().size(), 3);
        // With collection disabled, a later report is dropped, and a new client on the same
        // directory reads the setting as disabled.
        TestTasks::waitFor(client->setCrashlyticsCollectionEnabled(false));
        TestTasks::waitFor(client->recordError(QStringLiteral("ignored"), {}, true));
        QCOMPARE(client->reportFiles().size(), 3);
        client.reset();
        QVERIFY(!crashes(false)->isCrashlyticsCollectionEnabled());
    }

    void reportsAreSentAndRemoved() {
        auto client = crashes(true);
        TestTasks::waitFor(client->recordError(QStringLiteral("boom"), QStringLiteral("#0 f"), true));
        // Sending happens after recordError returns, so QTRY_ polls until the post arrives and the
        // file is gone.
        QTRY_COMPARE(m_received.size(), 1);
        QCOMPARE(m_received[0].value("error").toString(), QStringLiteral("boom"));
        QTRY_VERIFY(client->reportFiles().isEmpty());
    }

    void anUncaughtExceptionLeavesAReportForTheNextStart() {
        // Forking lets the child end through std::terminate without ending the test run; its
        // report stays in the shared data directory.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // A zero core-size limit prevents a core dump, and the default SIGABRT action lets the
            // child die of the signal the parent checks.
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            std::signal(SIGABRT, SIG_DFL);  // no test-runner crash report for the child
            // A client exists when std::terminate runs; the parent later finds a report of kind
            // "terminate" holding the exception's message.
            auto client = crashes(false);
            try {
                throw std::runtime_error("the disk went away");
            } catch (...) {
                std::terminate();
            }
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // The child must have ended by SIGABRT, which std::terminate raises through its default
        // abort.
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGABRT);

        // A new client with a collector finds the report left by the child, sends it, and removes
        // the file.
        auto client = crashes(true);  // the next start sends it
        const QStringList files = client->reportFiles();
        QCOMPARE(files.size(), 1);
        const QJsonObject report = readReport(files[0]);
        QCOMPARE(report.value("kind").toString(), QStringLiteral("terminate"));
        QCOMPARE(report.value("fatal").toBool(), true);
        QVERIFY(report.value("error").toString().contains(QStringLiteral("the disk went away")));
        QTRY_COMPARE(m_received.size(), 1);
        QTRY_VERIFY(client->reportFiles().isEmpty());
    }
};

QTEST_GUILESS_MAIN(AnalyticsCrashTest)
#include "tst_analytics_crash.moc"
