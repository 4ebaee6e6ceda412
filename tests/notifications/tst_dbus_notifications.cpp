/*
 * Runs NotificationService over DbusLocalNotifications against a notification server registered on
 * a private test bus, so no desktop daemon takes part. Each test builds its own
 * TestNotificationServer on the server connection, and the service talks to it from the client
 * connection. The server records and numbers every Notify call, and tests check those records and
 * the captured log. A server unregisters its path and name when destroyed, so the next test can
 * register them again. The cases cover a server appearing late, progress replacing itself, taps,
 * markup escaping and having no bus at all.
 */
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTemporaryDir>
#include <QTest>

#include "infrastructure/service/notification_service.h"
#include "platform/notifications/dbus_local_notifications.h"
#include "support/log_capture.h"
#include "support/private_bus.h"

namespace {
// The service is expected to reach the server by this well-known name and object path, so the test
// server registers both.
const QString kName = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// A notification server of our own on the private test bus: it numbers notifications like a
// real one (a known replaces_id keeps its number) and records every call.
class TestNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One Notify call as received. answeredId is the id the server returned for it, and later
    // calls must pass that id as replacesId to replace this notification.
    struct Call {
        uint replacesId;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        uint answeredId;
    };

    // Takes the server-side connection, which is separate from the client connection the service
    // uses.
    explicit TestNotificationServer(QDBusConnection connection) : m_connection(std::move(connection)) {}
    ~TestNotificationServer() override { stop(); }

    // Registers the object first, then the name; ExportAllSlots exposes the public slots below as
    // D-Bus methods. If the object fails to register, the name is never requested and start
    // returns false.
    bool start() {
        return m_connection.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
               m_connection.registerService(kName);
    }
    // The destructor calls this too, so a server going out of scope at the end of a test frees the
    // path and name for the next test's server.
    void stop() {
        m_connection.unregisterService(kName);
        m_connection.unregisterObject(kPath);
    }
    // Sends ActionInvoked from the server's path and interface with the notification id and the
    // action key, as a server does when a user activates an action. The client receives it
    // asynchronously.
    void invokeAction(uint id, const QString& key) {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kName, QStringLiteral("ActionInvoked"));
        signal << id << key;
        m_connection.send(signal);
    }

    // Matches by suffix, so calls summarised "Clip" and "✅ Clip" both count as the same download.
    QList<Call> callsWithSummarySuffix(const QString& suffix) const {
        QList<Call> found;
        for (const Call& call : calls) {
            if (call.summary.endsWith(suffix)) {
                found.append(call);
            }
        }
        return found;
    }

    QList<Call> calls;
    // Counts GetCapabilities calls; a test uses it to see that two concurrent first shows share
    // one initialisation.
    int capabilityCalls = 0;
    // These capabilities are returned to the service. A test removes "body-markup" before start to
    // check that the body is then sent unescaped.
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("body-markup"),
                             QStringLiteral("actions")};

public Q_SLOTS:
    QStringList GetCapabilities() {
        ++capabilityCalls;
        return capabilities;
    }

    // Ids start at 1. A non-zero replacesId below the next free id keeps its number; zero or an
    // unknown id takes the next free one. Example: two calls with replacesId 0 get 1 and 2, a call
    // with replacesId 1 then answers 1, and one with replacesId 9 answers 3.
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int expireTimeout) {
        const uint id = replacesId != 0 && replacesId < m_nextId ? replacesId : m_nextId++;
        calls.append({replacesId, summary, body, actions, hints, id});
        return id;
    }

    void CloseNotification(uint id) {}

private:
    QDBusConnection m_connection;
    uint m_nextId = 1;
};
}  // namespace

class DbusNotificationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // A private bus with no activatable services, so no real notification daemon answers.
        QString why;
        // Without a private bus, the whole test case is skipped with the reason that start gave.
        if (!m_bus.start(&why)) {
            QSKIP(qPrintable(why));
        }
        // Two named connections to the same bus, one for the service and one for the test server,
        // so calls cross the bus as they would between processes.
        m_client = std::make_unique<QDBusConnection>(m_bus.connect(QStringLiteral("klipvane-test-client")));
        m_serverConnection =
            std::make_unique<QDBusConnection>(m_bus.connect(QStringLiteral("klipvane-test-server")));
        QVERIFY(m_client->isConnected());
        QVERIFY(m_serverConnection->isConnected());
        // Console output stays off for the whole run and is turned back on in cleanupTestCase.
        Logger::setConsoleEnabled(false);
    }

    void cleanupTestCase() {
        Logger::setConsoleEnabled(true);
        m_client.reset();
        m_serverConnection.reset();
    }

    void withoutServerCallsLogAndInitialisationIsRetried() {
        NotificationService service(std::make_shared<DbusLocalNotifications>(*m_client));
        LogCapture log;
        QCoro::waitFor(service.showDownloadProgress(1, 0, QStringLiteral("Clip")));
        QCoro::waitFor(service.showDownloadProgress(1, 1, QStringLiteral("Clip")));
        QVERIFY(!service.isInitialized());
        // One line, without a stack, however many notifications find no server.
        const QList<LogRecord> records = log.records();
        QCOMPARE(records.size(), 1);
        QVERIFY(records.first().stack.isEmpty());
        QVERIFY(records.first().line.startsWith(QStringLiteral(
            "⚠️ [NotificationService] No notification server, notifications are off until one "
            "appears: GetCapabilities: org.freedesktop.DBus.Error.ServiceUnknown")));

        // The server appears only now, so the next show must retry initialisation. Its
        // notification is the only call the server sees, because the two earlier shows never
        // reached it.
        TestNotificationServer server(*m_serverConnection);
        QVERIFY(server.start());
        QCoro::waitFor(service.showDownloadProgress(1, 5, QStringLiteral("Clip")));
        QVERIFY(service.isInitialized());
        QCOMPARE(log.lines(LogChannel::Stdout),
                 QStringList{QStringLiteral("🔔 Notification service initialized")});
        QCOMPARE(server.calls.size(), 1);
        QCOMPARE(server.calls.first().summary, QStringLiteral("Clip"));
        QCOMPARE(server.calls.first().body, QStringLiteral("Downloading... 5%"));
    }

    void oneNotificationPerDownloadAndTapsDeliverThePayload() {
        TestNotificationServer server(*m_serverConnection);
        QVERIFY(server.start());
        NotificationService service(std::make_shared<DbusLocalNotifications>(*m_client));
        LogCapture log;
        // Two different download ids give two different notification ids.
        const int id = NotificationService::notificationIdFor(QStringLiteral("1717171717171"));
        const int other = NotificationService::notificationIdFor(QStringLiteral("1717171717999"));
        // Two downloads starting together share one initialisation.
        auto clipStart = service.showDownloadProgress(id, 5, QStringLiteral("Clip"));
        auto otherStart = service.showDownloadProgress(other, 0, QStringLiteral("Other"));
        QCoro::waitFor(clipStart);
        QCoro::waitFor(otherStart);
        // A single capabilities query proves that the two concurrent first shows awaited one
        // shared initialisation.
        QCOMPARE(server.capabilityCalls, 1);
        QCOMPARE(log.lines(LogChannel::Stdout),
                 QStringList{QStringLiteral("🔔 Notification service initialized")});
        // Issued together, as transfer reports are: they still reach the server in order,
        // each replacing the one before.
        auto progress = service.showDownloadProgress(id, 10, QStringLiteral("Clip"));
        auto complete =
            service.showDownloadComplete(QStringLiteral("/docs/Clip_1.mp4"), id, QStringLiteral("Clip"));
        QCoro::waitFor(progress);
        QCoro::waitFor(complete);

        // Four calls in all: Clip at 5%, Other at 0%, Clip at 10%, and Clip complete.
        QCOMPARE(server.calls.size(), 4);
        const auto clipCalls = server.callsWithSummarySuffix(QStringLiteral("Clip"));
        const auto otherCalls = server.callsWithSummarySuffix(QStringLiteral("Other"));
        QCOMPARE(clipCalls.size(), 3);
        QCOMPARE(otherCalls.size(), 1);
        const auto& first = clipCalls.at(0);
        // A download's first show passes replacesId 0. Progress is quiet, with urgency 0 and
        // suppress-sound. Completion replaces it with urgency 1, a default "Open" action and no
        // suppress-sound.
        QCOMPARE(first.replacesId, 0u);
        QCOMPARE(first.body, QStringLiteral("Downloading... 5%"));
        QCOMPARE(first.hints.value(QStringLiteral("urgency")).toInt(), 0);
        QVERIFY(first.hints.value(QStringLiteral("suppress-sound")).toBool());
        QVERIFY(first.actions.isEmpty());
        QCOMPARE(clipCalls.at(1).replacesId, first.answeredId);
        QCOMPARE(clipCalls.at(1).body, QStringLiteral("Downloading... 10%"));
        const auto& done = clipCalls.at(2);
        QCOMPARE(done.replacesId, first.answeredId);
        QCOMPARE(done.summary, QStringLiteral("✅ Clip"));
        QCOMPARE(done.body, QStringLiteral("Download complete. Tap to open."));
        QCOMPARE(done.actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open")}));
        QCOMPARE(done.hints.value(QStringLiteral("urgency")).toInt(), 1);
        QVERIFY(!done.hints.contains(QStringLiteral("suppress-sound")));
        QCOMPARE(otherCalls.first().replacesId, 0u);
        QVERIFY(otherCalls.first().answeredId != first.answeredId);

        log.clear();
        // Of the three actions, the Other notification carries no payload and "dismiss" is not the
        // default action. Only the default action on the completed Clip logs a tap with its path.
        server.invokeAction(otherCalls.first().answeredId, QStringLiteral("default"));  // no payload: nothing
        server.invokeAction(first.answeredId, QStringLiteral("dismiss"));
        server.invokeAction(first.answeredId, QStringLiteral("default"));
        // The signals arrive asynchronously, so QTRY_COMPARE keeps polling while the event loop
        // runs.
        QTRY_COMPARE(log.lines(LogChannel::Stdout),
                     QStringList{QStringLiteral("🔔 Notification tapped: /docs/Clip_1.mp4")});
    }

    void bodyIsEscapedOnlyForMarkupServers_data() {
        QTest::addColumn<bool>("markup");
        QTest::addColumn<QString>("body");
        QTest::newRow("markup server")
            << true << QStringLiteral("Download failed: &lt;b&gt;HTTP 403&lt;/b&gt; &amp; more");
        QTest::newRow("plain server") << false << QStringLiteral("Download failed: <b>HTTP 403</b> & more");
    }
    // Both rows send the same title and error. The body is turned into entities only when the
    // server advertises body-markup, and the summary is left as given in both rows.
    void bodyIsEscapedOnlyForMarkupServers() {
        QFETCH(bool, markup);
        QFETCH(QString, body);
        TestNotificationServer server(*m_serverConnection);
        // Capabilities must be changed before start, ahead of the service's first GetCapabilities
        // call.
        if (!markup) {
            server.capabilities.removeAll(QStringLiteral("body-markup"));
        }
        QVERIFY(server.start());
        NotificationService service(std::make_shared<DbusLocalNotifications>(*m_client));
        QCoro::waitFor(service.showDownloadFailed(QStringLiteral("<b>HTTP 403</b> & more"), 3,
                                                  QStringLiteral("A <i>title</i>")));
        QCOMPARE(server.calls.size(), 1);
        QCOMPARE(server.calls.first().summary,
                 QStringLiteral("❌ A <i>title</i>"));  // summaries are plain text
        QCOMPARE(server.calls.first().body, body);
    }

    // Connecting to a socket path inside an empty temporary directory gives a connection with no
    // bus behind it. Both calls return after a single Debug warning, and the service stays
    // uninitialised.
    void withoutBusCallsLogAndReturn() {
        const QString name = QStringLiteral("klipvane-test-nobus");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        NotificationService service(std::make_shared<DbusLocalNotifications>(
            QDBusConnection::connectToBus(QStringLiteral("unix:path=%1/absent").arg(dir.path()), name)));
        LogCapture log;
        QCoro::waitFor(service.showDownloadComplete(QStringLiteral("/a.mp4"), 1, QStringLiteral("A")));
        QCoro::waitFor(service.showDownloadFailed(QStringLiteral("x"), 1, QStringLiteral("A")));
        QVERIFY(!service.isInitialized());
        QCOMPARE(log.lines(LogChannel::Debug).size(), 1);
        QVERIFY(log.lines(LogChannel::Debug)
                    .first()
                    .startsWith(
                        QStringLiteral("⚠️ [NotificationService] No notification server, notifications "
                                       "are off until one appears: No D-Bus session bus: ")));
        // Releases the named connection so the name does not stay registered with QDBusConnection
        // after the test.
        QDBusConnection::disconnectFromBus(name);
    }

private:
    PrivateBus m_bus;
    std::unique_ptr<QDBusConnection> m_client;
    std::unique_ptr<QDBusConnection> m_serverConnection;
};

QTEST_GUILESS_MAIN(DbusNotificationsTest)
#include "tst_dbus_notifications.moc"
