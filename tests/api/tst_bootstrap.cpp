/*
 * Tests start-up. A fake cloud records each step into a shared trail and can throw at a chosen
 * step. Each bootstrap run is checked for step order, registered services, the log lines written
 * before the root view is built, and whether the error hooks forward to crash reporting. Further
 * tests run the production entry point and check the layout of the configuration banner. init and
 * cleanup reset the global configuration, hooks, observer and service locator so that rows do not
 * leak into each other.
 */
#include <QLayout>
#include <QTest>

#include "bootstrap.h"
#include "features/home/presentation/cubit/home_cubit.h"
#include "infrastructure/di/sl.h"
#include "infrastructure/env/app_config.h"
#include "infrastructure/env/configuration_banner.h"
#include "main_production.h"
#include "platform/core/app_exception.h"
#include "platform/core/error_hooks.h"
#include "platform/state/cubit.h"
#include "support/log_capture.h"
#include "support/test_environment.h"
#include "support/wait_for_task.h"

namespace {
// Records the start-up calls in order; throws at the step named in `failAt`.
class FakeCloud : public CloudStartup {
public:
    // The trail is borrowed, not owned, so it must outlive the fake.
    FakeCloud(QStringList* trail, QString failAt) : m_trail(trail), m_failAt(std::move(failAt)) {}

    void takeOptions() override { step(QStringLiteral("options")); }
    QCoro::Task<> initializeApp() override {
        step(QStringLiteral("app"));
        co_return;
    }
    QCoro::Task<> setCrashCollectionEnabled(bool enabled) override {
        step(enabled ? QStringLiteral("collection:true") : QStringLiteral("collection:false"));
        co_return;
    }
    // The record calls append directly and never throw, so forwarded errors show up in the trail
    // whatever failAt is.
    QCoro::Task<> recordUiToolkitError(UiErrorDetails details) override {
        m_trail->append(QStringLiteral("recordUi:") + details.exception);
        co_return;
    }
    QCoro::Task<> recordError(QString error, QString) override {
        m_trail->append(QStringLiteral("record:") + error);
        co_return;
    }
    QCoro::Task<> initializeRemoteConfig() override {
        step(QStringLiteral("remoteConfig"));
        co_return;
    }

private:
    void step(const QString& name) {
        m_trail->append(name);
        // A prefix match lets failAt "collection" hit the step "collection:true". The empty check
        // keeps the no-failure row from failing at its first step.
        if (name.startsWith(m_failAt) && !m_failAt.isEmpty()) {
            throw AppException(QStringLiteral("cannot ") + name);
        }
    }

    QStringList* m_trail;
    QString m_failAt;
};
}  // namespace

class BootstrapTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Logger::setConsoleEnabled(false); }

    void init() {
        AppConfig::reset();
        AppConfig::setFlavor(Flavor::production);
        AppConfig::setBaseUrl(QStringLiteral("https://api.example/api"));
        AppConfig::setAppName(QStringLiteral("Klipvane"));
        AppConfig::setRequestSignatureSecret(QString());
    }

    void cleanup() {
        ErrorHooks::reset();
        // The observer is process-wide and bootstrap installs one on each run, so it is cleared
        // between rows.
        CubitBase::setObserver(nullptr);
        sl.reset();
        AppConfig::reset();
    }

    void startupRunsInOrderAndSurvivesACloudFailure_data() {
        QTest::addColumn<QString>("failAt");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("hooksForwarded");
        // A failing cloud step ends the cloud part: later cloud steps are skipped, but the builder
        // still runs. A failure in remoteConfig leaves the trail whole because it is the last
        // cloud step, and the hooks still forward because crash collection was already enabled.
        const QStringList all{"camera", "options", "app", "collection:true", "remoteConfig", "builder"};
        QTest::newRow("no failure") << "" << all << true;
        QTest::newRow("cloud app") << "app" << QStringList{"camera", "options", "app", "builder"} << false;
        QTest::newRow("crash collection")
            << "collection" << QStringList{"camera", "options", "app", "collection:true", "builder"} << false;
        QTest::newRow("remote configuration") << "remoteConfig" << all << true;
    }
    void startupRunsInOrderAndSurvivesACloudFailure() {
        QFETCH(QString, failAt);
        QFETCH(QStringList, steps);
        QFETCH(bool, hooksForwarded);
        QStringList trail;
        bool wiredBeforeCamera = true;
        StartupServices services;
        services.installCameraDelegate = [&] {
            // Records whether HomeCubit was already registered when the camera delegate ran; the
            // test expects it not to be, so the camera step comes before wiring.
            wiredBeforeCamera = sl.isRegistered<HomeCubit>();
            trail.append(QStringLiteral("camera"));
        };
        services.cloud = std::make_shared<FakeCloud>(&trail, failAt);
        LogCapture log;
        int logSizeAtBuild = -1;
        QWidget host;
        QPointer<QWidget> root;
        TestTasks::waitFor(bootstrap(
            [&]() -> QCoro::Task<QWidget*> {
                trail.append(QStringLiteral("builder"));
                // Counts the debug lines written before the root view exists, to prove that the
                // banner comes first.
                logSizeAtBuild = static_cast<int>(log.lines(LogChannel::Debug).size());
                root = new QWidget();
                co_return root.data();
            },
            &host, services));

        QCOMPARE(trail, steps);
        QVERIFY(!wiredBeforeCamera);
        QVERIFY(sl.isRegistered<HomeCubit>());
        QVERIFY(CubitBase::observer());
        QVERIFY(root && root->parentWidget() == &host);

        QStringList expected;
        if (!failAt.isEmpty()) {
            // The failed step is the second-to-last trail entry, since the builder always follows
            // it; e.g. the row "cloud app" ends its trail with app, builder, so the message ends
            // with "cannot app".
            expected << QStringLiteral("⚠️ [Firebase] Initialization failed: Exception: cannot ") +
                            trail.at(trail.size() - 2);
        }
        expected << QStringLiteral("Is Debug Mode: false")
                 << configurationBanner(QStringLiteral("production"), QStringLiteral("Klipvane"),
                                        QStringLiteral("https://api.example/api"));
        // The history database opens at start-up (interrupted downloads are failed before any
        // view reads it); its own lines are not the start-up's.
        QStringList startup;
        int databaseLinesAtBuild = 0;
        const QStringList lines = log.lines(LogChannel::Debug);
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith(QStringLiteral("🗄️ [Database]"))) {
                // Only database lines written before the build are counted, so they can be
                // subtracted from logSizeAtBuild.
                databaseLinesAtBuild += i < logSizeAtBuild ? 1 : 0;
            } else {
                startup << lines[i];
            }
        }
        QCOMPARE(startup, expected);
        // e.g. with no failure, the debug-mode line and the seven banner rows, eight lines in all,
        // must precede the build once database lines are taken out.
        QCOMPARE(logSizeAtBuild - databaseLinesAtBuild,
                 expected.size());  // the root view is built after the banner

        // The UI error handler: log-only, and forwarding to crash reporting once that is set up.
        log.clear();
        // The message alone reaches the debug channel, while the stack is kept on the log record.
        ErrorHooks::reportUiError({QStringLiteral("view broke"), QStringLiteral("#0 view"), {}});
        QCOMPARE(log.lines(LogChannel::Debug), QStringList{QStringLiteral("view broke")});
        QCOMPARE(log.records().value(0).stack, QStringLiteral("#0 view"));
        // The hook answers whether it forwarded, which is true only in rows where crash collection
        // was enabled without a failure.
        QCOMPARE(ErrorHooks::reportUncaughtError(QStringLiteral("lost"), QString()), hooksForwarded);
        // QTRY_COMPARE polls because forwarding runs as a task that may finish after the hook
        // returns.
        QTRY_COMPARE(trail.contains(QStringLiteral("recordUi:view broke")), hooksForwarded);
        QTRY_COMPARE(trail.contains(QStringLiteral("record:lost")), hooksForwarded);
    }

    void mainCopiesTheConfigurationAndStartsWithoutCloudSettings() {
        TestEnvironment env;
        AppConfig::reset();
        LogCapture log;
        QWidget host;
        // The test environment gives no cloud settings, so cloud start-up fails and is logged, yet
        // the run goes on.
        TestTasks::waitFor(appMain(&host));
        QCOMPARE(AppConfig::flavor(), Flavor::production);
        QVERIFY(!AppConfig::baseUrl().isEmpty());
        const QStringList lines = log.lines(LogChannel::Debug);
        const auto failedAt = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
            return line.startsWith(QStringLiteral("⚠️ [Firebase] Initialization failed: "));
        });
        QVERIFY2(failedAt != lines.end(), qPrintable(lines.join(QLatin1Char('\n'))));
        const int failed = static_cast<int>(failedAt - lines.begin());
        // The banner starts right after the debug-mode line, so its fourth row, the flavour, is
        // five lines after the failure.
        QCOMPARE(lines.value(failed + 1), QStringLiteral("Is Debug Mode: false"));
        QCOMPARE(lines.value(failed + 5),
                 QStringLiteral("║  Flavor   : PRODUCTION                                     ║"));
        // The built root view is the host's only layout item.
        QCOMPARE(host.layout()->count(), 1);
    }

    void bannerRowsFillTheirRoomOrOverflowWhole_data() {
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("row");
        // A row is 62 characters: a 14-character prefix, 47 characters for the value, then the
        // closing border.
        const QString full = QString(47, QLatin1Char('n'));  // exactly the room of a row
        QTest::newRow("shorter") << "Klipvane"
                                 << "║  App Name : Klipvane                                       ║";
        QTest::newRow("equal") << full << QStringLiteral("║  App Name : ") + full + QStringLiteral("║");
        // A longer value is kept whole and pushes the border out rather than being cut.
        QTest::newRow("longer") << full + QStringLiteral("xyz")
                                << QStringLiteral("║  App Name : ") + full + QStringLiteral("xyz║");
        QTest::newRow("empty") << ""
                               << QStringLiteral("║  App Name : ") + QString(47, QLatin1Char(' ')) + "║";
    }
    void bannerRowsFillTheirRoomOrOverflowWhole() {
        QFETCH(QString, appName);
        QFETCH(QString, row);
        const QStringList banner =
            configurationBanner(QStringLiteral("production"), appName, QStringLiteral("u"));
        QCOMPARE(banner.size(), 7);
        QCOMPARE(banner[4], row);
        // Only the app-name row may change length; the other six keep the width of 62.
        for (int i : {0, 1, 2, 3, 5, 6}) {
            QCOMPARE(banner[i].size(), 62);
        }
    }

    void bannerShowsTheFlavourInUpperCaseAndTheBaseUrl() {
        const QStringList banner =
            configurationBanner(QStringLiteral("production"), QStringLiteral("Klipvane"),
                                QStringLiteral("https://api.example/api"));
        QCOMPARE(banner, QStringList({
                             "╔════════════════════════════════════════════════════════════╗",
                             "║                    APP CONFIGURATION                       ║",
                             "╠════════════════════════════════════════════════════════════╣",
                             "║  Flavor   : PRODUCTION                                     ║",
                             "║  App Name : Klipvane                                       ║",
                             "║  Base URL : https://api.example/api                        ║",
                             "╚════════════════════════════════════════════════════════════╝",
                         }));
    }
};

QTEST_MAIN(BootstrapTest)
#include "tst_bootstrap.moc"
