/*
 * Tests the remote-configuration service and its client against a local HTTP server whose /config
 * route returns the document the test last served. The clock is overridden so intervals and fetch
 * times are fixed. init starts the server, pins the clock to kNow and starts the default cloud app
 * with endpoints on that server; tests then move m_now forward to cross throttling and
 * minimum-interval limits. Each test creates its own service, and initialize must run before the
 * service's flags reflect the server; cleanup deletes the default app and clears the clock
 * override.
 */
#include <QSignalSpy>
#include <QTest>

#include "cloud_test_kit.h"
#include "infrastructure/service/firebase_remote_config_service.h"
#include "platform/cloud/cloud_exception.h"
#include "platform/cloud/cloud_remote_config.h"
#include "platform/core/clock.h"
#include "support/log_capture.h"
#include "support/test_environment.h"
#include "support/test_http_server.h"
#include "support/wait_for_task.h"

using namespace std::chrono_literals;

namespace {
// This is the fixed clock value; the expected log lines print it as lastFetchTime, with
// milliseconds.
const QDateTime kNow(QDate(2025, 3, 4), QTime(5, 6, 7, 89));
const QString kConfig = QStringLiteral("/config");

// Builds the config JSON with the three flags in a fixed order, e.g. document(true, false, true)
// gives {"hide_yt": true, "hide_yt_android": false, "is_maintenance": true}.
QByteArray document(bool hide, bool hideAndroid, bool maintenance) {
    const auto text = [](bool value) { return value ? "true" : "false"; };
    return QByteArray("{\"hide_yt\": ") + text(hide) + ", \"hide_yt_android\": " + text(hideAndroid) +
           ", \"is_maintenance\": " + text(maintenance) + "}";
}
}  // namespace

class RemoteConfigTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<TestHttpServer> m_server;
    // The route handler reads this at request time, so serve changes the next response without
    // re-routing.
    QByteArray m_document;
    QDateTime m_now;

    void serve(const QByteArray& body) { m_document = body; }

private Q_SLOTS:
    void init() {
        m_environment = std::make_unique<TestEnvironment>();
        m_server = std::make_unique<TestHttpServer>();
        QVERIFY(m_server->listen());
        m_document = document(false, false, false);
        m_server->route("GET", kConfig,
                        [this](const TestHttpRequest&) { return TestHttpResponse::json(m_document); });
        m_now = kNow;
        // The override reads m_now on each call, so assigning m_now later moves the client's
        // clock.
        Clock::setOverride([this] { return m_now; });
        CloudTestKit::startApp(CloudTestKit::endpoints(*m_server));
        QVERIFY(CloudApp::hasDefaultApp());
    }
    void cleanup() {
        CloudApp::deleteDefaultApp();
        Clock::setOverride({});
        m_server.reset();
        m_environment.reset();
    }

    void initializeAppliesTheFetchedFlagsWithOneLine_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<bool>("maintenance");
        QTest::addColumn<QString>("line");
        QTest::newRow("all off") << document(false, false, false) << false << false
                                 << "✅ [RemoteConfig] initialize hide_yt(effective) = false [hide_yt=false, "
                                    "hide_yt_android=false] is_maintenance = false (hideSource: valueRemote, "
                                    "lastFetchStatus: success, lastFetchTime: 2025-03-04T05:06:07.089)";
        // The android key is reported but does not change the effective value; in these rows only
        // hide_yt decides it.
        QTest::newRow("android only")
            << document(false, true, false) << false << false
            << "✅ [RemoteConfig] initialize hide_yt(effective) = false [hide_yt=false, "
               "hide_yt_android=true] is_maintenance = false (hideSource: valueRemote, "
               "lastFetchStatus: success, lastFetchTime: 2025-03-04T05:06:07.089)";
        QTest::newRow("hide and maintenance")
            << document(true, false, true) << true << true
            << "✅ [RemoteConfig] initialize hide_yt(effective) = true [hide_yt=true, "
               "hide_yt_android=false] is_maintenance = true (hideSource: valueRemote, "
               "lastFetchStatus: success, lastFetchTime: 2025-03-04T05:06:07.089)";
        // Missing keys fall back to defaults, so hideSource becomes valueDefault while the fetch
        // still counts as a success.
        QTest::newRow("keys missing")
            << QByteArray("{\"other\": 1}") << false << false
            << "✅ [RemoteConfig] initialize hide_yt(effective) = false [hide_yt=false, "
               "hide_yt_android=false] is_maintenance = false (hideSource: valueDefault, "
               "lastFetchStatus: success, lastFetchTime: 2025-03-04T05:06:07.089)";
    }
    void initializeAppliesTheFetchedFlagsWithOneLine() {
        QFETCH(QByteArray, body);
        QFETCH(bool, hide);
        QFETCH(bool, maintenance);
        QFETCH(QString, line);
        serve(body);
        FirebaseRemoteConfigService service;
        LogCapture log;
        TestTasks::waitFor(service.initialize());
        QCOMPARE(service.hideYoutube(), hide);
        QCOMPARE(service.isMaintenance(), maintenance);
        // Initialization logs exactly one debug line, the summary given in the data row.
        QCOMPARE(log.lines(LogChannel::Debug), QStringList{line});
        const TestHttpRequest request = m_server->requests().constFirst();
        // The first request carries the test kit's API key in a header.
        QCOMPARE(request.header("x-cloud-api-key"), QByteArray("test-api-key"));
    }

    void maintenanceNotifiesOnlyOnChangeAndIsForcedToFetch() {
        serve(document(false, false, true));
        FirebaseRemoteConfigService service;
        QSignalSpy changes(&service, &RemoteConfigService::isMaintenanceChanged);
        TestTasks::waitFor(service.initialize());
        // Initialize moves maintenance from its starting false to true, which gives one signal.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0][0].toBool(), true);

        m_now = m_now.addSecs(60);  // well inside the minimum interval
        LogCapture log;
        // Only 60 s after the first fetch, fetchIsMaintenance still reaches the server, making two
        // requests, because it forces a refresh past the minimum interval.
        QCOMPARE(TestTasks::waitFor(service.fetchIsMaintenance()), true);
        QCOMPARE(m_server->requestCount(kConfig), 2);
        QCOMPARE(changes.size(), 1);  // the same value again: no signal
        QVERIFY(log.contains(QStringLiteral("✅ [RemoteConfig] forced_refresh ")));

        serve(document(false, false, false));
        QCOMPARE(TestTasks::waitFor(service.fetchIsMaintenance()), false);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes[1][0].toBool(), false);
    }

    void hideYoutubeFlagRereadsWithoutARequest() {
        serve(document(true, false, false));
        FirebaseRemoteConfigService service;
        TestTasks::waitFor(service.initialize());
        serve(document(false, false, false));
        LogCapture log;
        // fetchHideYoutubeFlag re-reads the active value. It still answers true although the
        // server now serves false, and it makes no second request.
        QCOMPARE(TestTasks::waitFor(service.fetchHideYoutubeFlag()), true);
        QCOMPARE(m_server->requestCount(kConfig), 1);
        QVERIFY(log.contains(QStringLiteral("✅ [RemoteConfig] read hide_yt(effective) = true")));
    }

    void aFetchThatTimesOutLeavesTheFlagsFalseAndFetchesNoMore() {
        m_server->routeResponse("GET", kConfig, [] {
            TestHttpResponse never = TestHttpResponse::json("{}");
            // A delay of -1 means the response is never sent, so only the client's fetch timeout
            // ends the request.
            never.delayMs = -1;
            return never;
        }());
        Clock::setOverride({});  // the fetch timeout runs on real time
        FirebaseRemoteConfigService service;
        LogCapture log;
        TestTasks::waitFor(service.initialize());
        QVERIFY(log.contains(
            QStringLiteral("⚠️ [RemoteConfig] Initialization failed: [remote-config/fetch-timeout]")));
        // After a failed initialization the service holds no config handle, so later flag calls
        // answer false without contacting the server; the count stays at the one timed-out
        // request.
        QVERIFY(!service.hasConfigHandle());
        QCOMPARE(TestTasks::waitFor(service.fetchHideYoutubeFlag()), false);
        QCOMPARE(TestTasks::waitFor(service.fetchIsMaintenance()), false);
        QCOMPARE(m_server->requestCount(kConfig), 1);
    }

    void aThrottledClientWaitsForRetryAfter() {
        m_server->routeResponse("GET", kConfig, [] {
            TestHttpResponse busy = TestHttpResponse::json("{}", 429);
            busy.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("120")));
            return busy;
        }());
        auto client = CloudRemoteConfig::instance();
        TestTasks::waitFor(client->setConfigSettings({10s, 0s}));
        // The first attempt reaches the server and is throttled. The second is refused by the
        // client itself while the 120 s Retry-After window is open, yet it reports the same error
        // code and throttle status.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                TestTasks::waitFor(client->fetch());
                QFAIL("expected a throttled fetch");
            } catch (const CloudException& error) {
                QCOMPARE(error.code(), QStringLiteral("throttled"));
            }
            QCOMPARE(client->lastFetchStatus(), RemoteConfigFetchStatus::throttle);
        }
        QCOMPARE(m_server->requestCount(kConfig), 1);  // the second attempt did not reach the server

        // 121 s is one second past the 120 s Retry-After, so the next fetch goes to the server
        // again.
        m_now = m_now.addSecs(121);
        m_server->routeResponse("GET", kConfig, TestHttpResponse::json(document(true, false, false)));
        TestTasks::waitFor(client->fetchAndActivate());
        QCOMPARE(m_server->requestCount(kConfig), 2);
        QCOMPARE(client->lastFetchStatus(), RemoteConfigFetchStatus::success);
        QVERIFY(client->getBool(QStringLiteral("hide_yt")));
    }

    void aRestartInsideTheIntervalReadsTheStoredValues() {
        serve(document(true, false, true));
        {
            // The first service is scoped so it is destroyed before the restart.
            FirebaseRemoteConfigService first;
            TestTasks::waitFor(first.initialize());
        }
        serve(document(false, false, false));
        // 1800 s after the first fetch is still inside the minimum interval. The second service
        // therefore reads the stored values and makes no request, and its log still shows the
        // original fetch time.
        m_now = m_now.addSecs(1800);
        CloudTestKit::startApp(
            CloudTestKit::endpoints(*m_server));  // a new process, as far as the client knows
        FirebaseRemoteConfigService second;
        LogCapture log;
        TestTasks::waitFor(second.initialize());
        QCOMPARE(m_server->requestCount(kConfig), 1);
        QVERIFY(second.hideYoutube());
        QVERIFY(second.isMaintenance());
        QVERIFY(
            log.contains(QStringLiteral("(hideSource: valueRemote, lastFetchStatus: success, "
                                        "lastFetchTime: 2025-03-04T05:06:07.089)")));

        m_now = m_now.addSecs(1801);  // past the hour: the next start fetches
        CloudTestKit::startApp(CloudTestKit::endpoints(*m_server));
        FirebaseRemoteConfigService third;
        TestTasks::waitFor(third.initialize());
        // The clock is now 1800 + 1801 = 3601 s after the stored fetch, so initialize requests
        // again and picks up the served false.
        QCOMPARE(m_server->requestCount(kConfig), 2);
        QVERIFY(!third.hideYoutube());
    }

    void liveUpdatesActivateChangedKeys() {
        // Restarts the app with a 20 ms endpoints argument; the test then expects server changes
        // to reach the service without any explicit fetch.
        CloudTestKit::startApp(CloudTestKit::endpoints(*m_server, 20ms));
        auto client = CloudRemoteConfig::instance();
        QList<QSet<QString>> updates;
        // The probe records the set of updated keys from each config update.
        auto probe = client->onConfigUpdated(
            this, [&updates](const RemoteConfigUpdate& update) { updates << update.updatedKeys; });
        FirebaseRemoteConfigService service;
        QSignalSpy changes(&service, &RemoteConfigService::isMaintenanceChanged);
        TestTasks::waitFor(service.initialize());
        LogCapture log;
        serve(document(false, false, true));
        QTRY_COMPARE(changes.size(), 1);
        QVERIFY(service.isMaintenance());
        QTRY_VERIFY(log.contains(QStringLiteral("✅ [RemoteConfig] realtime_update ")));
        // Only is_maintenance differs between the two documents, so the first update names just
        // that key.
        QCOMPARE(updates.constFirst(), QSet<QString>{QStringLiteral("is_maintenance")});

        serve(document(false, false, false));
        QTRY_COMPARE(changes.size(), 2);
        QVERIFY(!service.isMaintenance());
        // The probe is cancelled so the listener does not outlive the local list it appends to.
        TestTasks::waitFor(probe->cancel());
    }

    void withoutACloudAppNothingIsFetched() {
        // Deleting the default app makes initialize fail with core/no-app; fetches then answer
        // false and no request is made.
        CloudApp::deleteDefaultApp();
        FirebaseRemoteConfigService service;
        LogCapture log;
        TestTasks::waitFor(service.initialize());
        QVERIFY(log.contains(QStringLiteral("⚠️ [RemoteConfig] Initialization failed: [core/no-app]")));
        QCOMPARE(TestTasks::waitFor(service.fetchIsMaintenance()), false);
        QCOMPARE(m_server->requestCount(kConfig), 0);
    }
};

QTEST_GUILESS_MAIN(RemoteConfigTest)
#include "tst_remote_config.moc"
