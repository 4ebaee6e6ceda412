/*
 * Runs the app's start-up function against a local HTTP server that serves remote configuration,
 * and checks what is ready at the moment the root view builder runs. init clears the cloud
 * settings from the environment, starts the server with a /config route that answers after 300 ms,
 * and sets the app configuration. cleanup resets the global hooks, service instances, default
 * cloud app and configuration. For the configured path, tests call configureCloud before
 * runStartup. runStartup records the state seen inside the builder, so tests can compare it with
 * what happened afterwards.
 */
#include <QDir>
#include <QTest>

#include "bootstrap.h"
#include "cloud_test_kit.h"
#include "firebase_options.h"
#include "infrastructure/env/app_config.h"
#include "infrastructure/service/desktop_image_picker_camera_delegate.h"
#include "infrastructure/service/firebase_analytics_service.h"
#include "infrastructure/service/firebase_crashlytics_service.h"
#include "infrastructure/service/firebase_remote_config_service.h"
#include "platform/cloud/cloud_crash_reporting.h"
#include "platform/core/app_exception.h"
#include "platform/core/error_hooks.h"
#include "support/log_capture.h"
#include "support/test_environment.h"
#include "support/test_http_server.h"
#include "support/wait_for_task.h"

namespace {
// These are the environment settings the tests touch; init and cleanup unset each one, so values
// from the shell or an earlier test do not carry over.
const char* const kSettings[] = {"KLIPVANE_FIREBASE_API_KEY",
                                 "KLIPVANE_FIREBASE_APP_ID",
                                 "KLIPVANE_FIREBASE_MESSAGING_SENDER_ID",
                                 "KLIPVANE_FIREBASE_PROJECT_ID",
                                 "KLIPVANE_FIREBASE_STORAGE_BUCKET",
                                 "KLIPVANE_FIREBASE_BUNDLE_ID",
                                 "KLIPVANE_CLOUD_REMOTE_CONFIG_URL",
                                 "KLIPVANE_CLOUD_REMOTE_CONFIG_POLL_SECONDS",
                                 "KLIPVANE_CLOUD_ANALYTICS_URL",
                                 "KLIPVANE_CLOUD_CRASH_REPORTS_URL"};
}  // namespace

class CloudBootstrapTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<TestHttpServer> m_server;

    // Only the four required option settings, the config URL on this server and a zero poll
    // setting are set. Storage bucket and bundle id stay unset, which
    // theOptionsComeFromTheSettingsOnceTheFlavourIsSet relies on.
    void configureCloud() {
        const CloudAppOptions options = CloudTestKit::configuredOptions();
        qputenv("KLIPVANE_FIREBASE_API_KEY", options.apiKey.toUtf8());
        qputenv("KLIPVANE_FIREBASE_APP_ID", options.appId.toUtf8());
        qputenv("KLIPVANE_FIREBASE_MESSAGING_SENDER_ID", options.messagingSenderId.toUtf8());
        qputenv("KLIPVANE_FIREBASE_PROJECT_ID", options.projectId.toUtf8());
        qputenv("KLIPVANE_CLOUD_REMOTE_CONFIG_URL", m_server->url("/config").toUtf8());
        qputenv("KLIPVANE_CLOUD_REMOTE_CONFIG_POLL_SECONDS", "0");
    }

    // Runs start-up; answers how many remote-configuration requests the builder saw.
    int runStartup(LogCapture& log, QStringList* linesAtBuild = nullptr) {
        // The result stays -1 if the builder never ran.
        int requestsAtBuild = -1;
        TestTasks::waitFor(bootstrap(
            [&]() -> QCoro::Task<QWidget*> {
                // This is read inside the builder, so 1 means start-up had already requested the
                // configuration before building the view, and 0 means it had not.
                requestsAtBuild = m_server->requestCount("/config");
                if (linesAtBuild) {
                    *linesAtBuild = log.lines(LogChannel::Debug);
                }
                // No widget is built; only the moment the builder is called matters.
                co_return nullptr;
            },
            nullptr));
        return requestsAtBuild;
    }

    QString reportsDir() const {
        // Crash reports land under the test environment's data folder; the chained-handler test
        // counts the files here.
        return m_environment->root() + QStringLiteral("/data/Klipvane/cloud/klipvane-test/crash_reports");
    }

private Q_SLOTS:
    void init() {
        m_environment = std::make_unique<TestEnvironment>();
        for (const char* name : kSettings) {
            qunsetenv(name);
        }
        m_server = std::make_unique<TestHttpServer>();
        QVERIFY(m_server->listen());
        // The delay gives the configuration fetch a noticeable duration, so the ordering checks in
        // aConfiguredCloudIsReadyBeforeTheRootView mean something.
        TestHttpResponse slow = TestHttpResponse::json(R"({"hide_yt": true, "is_maintenance": false})");
        slow.delayMs = 300;
        m_server->routeResponse("GET", "/config", slow);
        AppConfig::setFlavor(Flavor::production);
        AppConfig::setBaseUrl(QStringLiteral("http://127.0.0.1:9/api"));
        AppConfig::setAppName(QStringLiteral("Klipvane"));
        AppConfig::setRequestSignatureSecret({});
    }
    void cleanup() {
        for (const char* name : kSettings) {
            qunsetenv(name);
        }
        // The hooks, service instances, default cloud app and app configuration are global, so
        // each must be reset here or the next test inherits it; the server and environment are
        // destroyed last.
        ErrorHooks::reset();
        FirebaseRemoteConfigService::setInstance(nullptr);
        FirebaseAnalyticsService::setInstance(nullptr);
        FirebaseCrashlyticsService::setInstance(nullptr);
        CloudApp::deleteDefaultApp();
        DesktopImagePickerCameraDelegate::resetInstalled();
        AppConfig::reset();
        m_server.reset();
        m_environment.reset();
    }

    void theOptionsComeFromTheSettingsOnceTheFlavourIsSet() {
        // Without a flavour the options cannot be read yet, and the call throws
        // LateInitializationError instead of answering null.
        AppConfig::reset();
        QVERIFY_THROWS_EXCEPTION(LateInitializationError, DefaultFirebaseOptions::currentPlatformOrNull());
        AppConfig::setFlavor(Flavor::production);
        configureCloud();
        // Surrounding spaces are trimmed, so " bucket " compares as "bucket" below.
        qputenv("KLIPVANE_FIREBASE_STORAGE_BUCKET", " bucket ");
        const std::optional<CloudAppOptions> options = DefaultFirebaseOptions::currentPlatformOrNull();
        QVERIFY(options);
        CloudAppOptions expected = CloudTestKit::configuredOptions();
        expected.storageBucket = QStringLiteral("bucket");
        // configureCloud never set a bundle id, so the expected options have it empty.
        expected.bundleId.clear();
        QCOMPARE(*options, expected);
    }

    void aConfiguredCloudIsReadyBeforeTheRootView() {
        configureCloud();
        LogCapture log;
        QStringList linesAtBuild;
        QCOMPARE(runStartup(log, &linesAtBuild), 1);  // the builder ran after the first fetch
        // The collection and debug-mode lines are looked up in the lines captured when the builder
        // ran, so finding them proves they were logged before it. The checks below demand this
        // order: crash collection enabled, remote flags applied, then the debug-mode line.
        const int collection = linesAtBuild.indexOf("🛡️ [Crashlytics] Collection enabled: true");
        const int applied =
            log.indexOf(QStringLiteral("✅ [RemoteConfig] initialize hide_yt(effective) = true"));
        const int debugMode = linesAtBuild.indexOf("Is Debug Mode: false");
        QVERIFY(collection >= 0);
        QVERIFY(applied > collection);
        QVERIFY(debugMode > applied);
        QVERIFY(!log.contains(QStringLiteral("[Firebase] Initialization failed")));
        // The fetched hide_yt value true is active, and start-up installed the desktop
        // image-picker delegate.
        QVERIFY(FirebaseRemoteConfigService::instance().hideYoutube());
        QVERIFY(DesktopImagePickerCameraDelegate::isInstalled());
    }

    void theChainedUiHandlerLogsFirstThenReports() {
        configureCloud();
        LogCapture log;
        runStartup(log);
        int reportsWhenLogged = -1;
        // The sink counts the report files at the moment the "paint failed" line is logged. Zero
        // there and one later shows that logging happens before the report is written.
        const int sink = Logger::addSink([&](const LogRecord& record) {
            if (record.line == QLatin1String("paint failed")) {
                reportsWhenLogged = QDir(reportsDir()).entryList(QDir::Files).size();
            }
        });
        ErrorHooks::reportUiError(
            UiErrorDetails{QStringLiteral("paint failed"), QStringLiteral("#0 paint"), {}});
        Logger::removeSink(sink);
        QCOMPARE(reportsWhenLogged, 0);  // the kept log-only handler ran first
        // The report can appear after the call returns, so QTRY_COMPARE polls until the file
        // exists.
        QTRY_COMPARE(QDir(reportsDir()).entryList(QDir::Files).size(), 1);

        // With crash reporting set up, an uncaught error is accepted (true) and writes a second
        // report.
        QVERIFY(ErrorHooks::reportUncaughtError(QStringLiteral("boom"), QStringLiteral("#0 task")));
        QTRY_COMPARE(QDir(reportsDir()).entryList(QDir::Files).size(), 2);
    }

    void anUnconfiguredCloudTakesTheFailurePath() {
        LogCapture log;
        // With no settings the options are missing, so start-up takes the failure path and never
        // requests configuration; the builder sees 0 requests.
        QCOMPARE(runStartup(log), 0);
        const QStringList lines = log.lines(LogChannel::Debug);
        // The failure line names the missing apiKey. The next two lines must be the debug-mode
        // line and the banner's top border, so start-up carries straight on after the failure.
        const int failed = lines.indexOf(QRegularExpression(QStringLiteral(
            "^⚠️ \\[Firebase\\] Initialization failed: \\[core/not-configured\\] .*apiKey.*")));
        QVERIFY(failed >= 0);
        QCOMPARE(lines.value(failed + 1), QStringLiteral("Is Debug Mode: false"));
        QCOMPARE(lines.value(failed + 2),
                 QStringLiteral("╔════════════════════════════════════════════════════════════╗"));
        // Each service answers with its off value instead of failing: no crash report is accepted,
        // the flags read false, fetchIsMaintenance makes no request, and analytics only warns.
        QVERIFY(!ErrorHooks::reportUncaughtError(QStringLiteral("boom"), {}));  // no crash reporting
        QVERIFY(!FirebaseRemoteConfigService::instance().hideYoutube());
        QVERIFY(!TestTasks::waitFor(FirebaseRemoteConfigService::instance().fetchIsMaintenance()));
        QCOMPARE(m_server->requestCount("/config"), 0);
        // The log is cleared so the checks below see only the lines from logEvent.
        log.clear();
        TestTasks::waitFor(FirebaseAnalyticsService::instance().logEvent(QStringLiteral("create_folder")));
        QVERIFY(log.contains(
            QStringLiteral("⚠️ [Analytics] Firebase not initialized, analytics will be disabled: ")));
        QVERIFY(!log.contains(QStringLiteral("Event logged")));
    }
};

QTEST_GUILESS_MAIN(CloudBootstrapTest)
#include "tst_bootstrap.moc"
