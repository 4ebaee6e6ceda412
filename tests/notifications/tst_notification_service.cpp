/*
 * Tests NotificationService against a FakeLocalNotifications client whose counters and failure
 * switches let each test script how initialisation and showing behave. Each test gets a fresh
 * Fixture that pairs one fake with one service. Tests drive the service's show methods, wait on
 * them with QCoro::waitFor, then check what the fake recorded and what LogCapture caught. The
 * cases cover notification ids, texts and presentation, one-time initialisation, retried failures,
 * a missing server reported once, per-operation error lines and taps.
 */
#include <QTest>

#include "infrastructure/service/notification_service.h"
#include "support/fake_local_notifications.h"
#include "support/log_capture.h"

namespace {
// Selects which show method a data row exercises.
enum class Operation { progress, complete, failed };

// text is the percent for progress (parsed with toInt, so "35" gives 35), the file path for
// complete, and the error for failed. complete and failed take text before id, while progress
// takes id first.
QCoro::Task<> run(NotificationService& service, Operation operation, int id, const QString& text,
                  const QString& title) {
    switch (operation) {
        case Operation::progress:
            co_await service.showDownloadProgress(id, text.toInt(), title);
            break;
        case Operation::complete:
            co_await service.showDownloadComplete(text, id, title);
            break;
        case Operation::failed:
            co_await service.showDownloadFailed(text, id, title);
            break;
    }
}

// client is declared before service, so it is already built when service is constructed from it;
// reversing the order would hand service an empty pointer.
struct Fixture {
    std::shared_ptr<FakeLocalNotifications> client = std::make_shared<FakeLocalNotifications>();
    NotificationService service{client};
};
}  // namespace

class NotificationServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Turns console output off for each test and back on after it.
    void init() { Logger::setConsoleEnabled(false); }
    void cleanup() { Logger::setConsoleEnabled(true); }

    // Worked example: 799 × 2147483647 = 1715839433953, and 1717171717171 minus that leaves
    // 1332283218. The modulus itself maps to 0, -3 maps to 2147483647 − 3 = 2147483644 so ids stay
    // non-negative, and text that is not a number maps to 0.
    void notificationIdIsTheDownloadIdModulo_data() {
        QTest::addColumn<QString>("downloadId");
        QTest::addColumn<int>("expected");
        QTest::newRow("today's clock") << QStringLiteral("1717171717171") << 1332283218;
        QTest::newRow("the modulus itself") << QStringLiteral("2147483647") << 0;
        QTest::newRow("small") << QStringLiteral("5") << 5;
        QTest::newRow("negative stays in range") << QStringLiteral("-3") << 2147483644;
        QTest::newRow("not a number") << QStringLiteral("abc") << 0;
    }
    void notificationIdIsTheDownloadIdModulo() {
        QFETCH(QString, downloadId);
        QFETCH(int, expected);
        QCOMPARE(NotificationService::notificationIdFor(downloadId), expected);
    }

    // Progress is silent, while completion and failure alert. For progress the title passes into
    // the summary unchanged even when it already says Processing, and the body still says
    // Downloading. Only completion carries the path as its payload.
    void notificationsCarryTheirTexts_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<LocalNotification>("expected");
        const NotificationPresentation silent{false, false, false};
        const NotificationPresentation alerting{true, true, true};
        QTest::newRow("progress") << Operation::progress << QStringLiteral("35") << QStringLiteral("My clip")
                                  << LocalNotification{7, QStringLiteral("My clip"),
                                                       QStringLiteral("Downloading... 35%"), QString(),
                                                       silent};
        QTest::newRow("progress while processing")
            << Operation::progress << QStringLiteral("60") << QStringLiteral("Processing... 60%")
            << LocalNotification{7, QStringLiteral("Processing... 60%"), QStringLiteral("Downloading... 60%"),
                                 QString(), silent};
        QTest::newRow("complete") << Operation::complete
                                  << QStringLiteral("/home/u/Documents/Klipvane/My clip_1.mp4")
                                  << QStringLiteral("My clip")
                                  << LocalNotification{
                                         7, QStringLiteral("✅ My clip"),
                                         QStringLiteral("Download complete. Tap to open."),
                                         QStringLiteral("/home/u/Documents/Klipvane/My clip_1.mp4"),
                                         alerting};
        QTest::newRow("failed") << Operation::failed << QStringLiteral("HTTP 403")
                                << QStringLiteral("Download Failed")
                                << LocalNotification{7, QStringLiteral("❌ Download Failed"),
                                                     QStringLiteral("Download failed: HTTP 403"), QString(),
                                                     alerting};
    }
    // Every row uses id 7 and expects exactly one notification.
    void notificationsCarryTheirTexts() {
        QFETCH(Operation, operation);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(LocalNotification, expected);
        Fixture f;
        QCoro::waitFor(run(f.service, operation, 7, text, title));
        QCOMPARE(f.client->shown, QList<LocalNotification>{expected});
    }

    // Three shows of download 3 lead to one initialize call. Its settings request alert, sound and
    // badge but not provisional or critical, and enable every foreground presentation. One info
    // line is logged.
    void firstShowInitialisesOnce() {
        Fixture f;
        LogCapture log;
        QVERIFY(!f.service.isInitialized());
        QCoro::waitFor(f.service.showDownloadProgress(3, 0, QStringLiteral("A")));
        QCoro::waitFor(f.service.showDownloadProgress(3, 5, QStringLiteral("A")));
        QCoro::waitFor(f.service.showDownloadComplete(QStringLiteral("/a.mp4"), 3, QStringLiteral("A")));
        QVERIFY(f.service.isInitialized());
        QCOMPARE(f.client->initializeCalls, 1);
        const NotificationInitSettings& settings = f.client->initializeSettings.first();
        QVERIFY(settings.requestAlert && settings.requestSound && settings.requestBadge);
        QVERIFY(!settings.requestProvisional && !settings.requestCritical);
        QVERIFY(settings.foregroundAlert && settings.foregroundSound && settings.foregroundBadge &&
                settings.foregroundBanner && settings.foregroundList);
        QCOMPARE(log.lines(LogChannel::Stdout),
                 QStringList{QStringLiteral("🔔 Notification service initialized")});
        // One download keeps one id, so each call replaces the one before.
        QCOMPARE(f.client->shown.size(), 3);
        for (const LocalNotification& shown : std::as_const(f.client->shown)) {
            QCOMPARE(shown.id, 3);
        }
    }

    // Initialisation fails once. Nothing is shown, the error is logged with a stack under the
    // operation's name, and the service stays uninitialised. The next show initialises again (the
    // second call) and succeeds.
    void failedInitialisationIsLoggedAndTriedAgain() {
        Fixture f;
        LogCapture log;
        f.client->failInitializeTimes = 1;
        QCoro::waitFor(f.service.showDownloadProgress(3, 1, QStringLiteral("A")));
        QVERIFY(!f.service.isInitialized());
        QVERIFY(f.client->shown.isEmpty());
        const QList<LogRecord> records = log.records();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().line, QStringLiteral("❌ [NotificationService] showDownloadProgress error: "
                                                      "Exception: notification service unavailable"));
        QVERIFY(!records.first().stack.isEmpty());

        QCoro::waitFor(f.service.showDownloadFailed(QStringLiteral("x"), 3, QStringLiteral("A")));
        QVERIFY(f.service.isInitialized());
        QCOMPARE(f.client->initializeCalls, 2);
        QCOMPARE(f.client->shown.size(), 1);
    }

    // With missing-server failures, each of the three shows retries initialisation, but only the
    // first logs a warning, and that warning has no stack.
    void missingServerIsSaidOnceAndQuietUntilItAppears() {
        Fixture f;
        LogCapture log;
        f.client->failAsMissingServer = true;
        f.client->failInitializeTimes = 3;
        for (int percent : {5, 10, 15}) {
            QCoro::waitFor(f.service.showDownloadProgress(3, percent, QStringLiteral("A")));
        }
        QCOMPARE(f.client->initializeCalls, 3);  // each show looks for a server again
        const QList<LogRecord> records = log.records();
        QCOMPARE(records.size(), 1);
        QVERIFY(records.first().line.startsWith(
            QStringLiteral("⚠️ [NotificationService] No notification server")));
        QVERIFY(records.first().stack.isEmpty());

        // The server appears: the next show goes through.
        QCoro::waitFor(f.service.showDownloadComplete(QStringLiteral("/a.mp4"), 3, QStringLiteral("A")));
        QVERIFY(f.service.isInitialized());
        QCOMPARE(f.client->shown.size(), 1);

        // It goes away again: said once more, then quiet.
        f.client->failShowTimes = 2;
        // Two failing shows after a success leave two lines in all: the earlier warning and one
        // new one.
        QCoro::waitFor(f.service.showDownloadProgress(4, 5, QStringLiteral("B")));
        QCoro::waitFor(f.service.showDownloadProgress(4, 10, QStringLiteral("B")));
        QCOMPARE(log.lines(LogChannel::Debug).size(), 2);
    }

    void showErrorsAreLoggedPerOperation_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("line");
        QTest::newRow("progress")
            << Operation::progress
            << QStringLiteral("❌ [NotificationService] showDownloadProgress error: Exception: boom");
        QTest::newRow("complete")
            << Operation::complete
            << QStringLiteral("❌ [NotificationService] showDownloadComplete error: Exception: boom");
        QTest::newRow("failed") << Operation::failed
                                << QStringLiteral(
                                       "❌ [NotificationService] showDownloadFailed error: Exception: boom");
    }
    // A show failure, as distinct from an initialisation failure, logs one line naming the
    // operation with the fake's failureMessage and shows nothing. Id 9 and text "10" are valid
    // inputs for every operation.
    void showErrorsAreLoggedPerOperation() {
        QFETCH(Operation, operation);
        QFETCH(QString, line);
        Fixture f;
        f.client->failShowTimes = 1;
        f.client->failureMessage = QStringLiteral("boom");
        LogCapture log;
        QCoro::waitFor(run(f.service, operation, 9, QStringLiteral("10"), QStringLiteral("T")));
        QCOMPARE(log.lines(LogChannel::Debug), QStringList{line});
        QVERIFY(f.client->shown.isEmpty());
    }

    // The log is captured only after completion, so every counted line comes from the tap alone:
    // one Stdout line with the payload. The tap shows no new notification.
    void tapOnlyReportsThePayload() {
        Fixture f;
        QCoro::waitFor(
            f.service.showDownloadComplete(QStringLiteral("/d/clip.mp4"), 4, QStringLiteral("clip")));
        LogCapture log;
        f.client->tap(QStringLiteral("/d/clip.mp4"));
        QCOMPARE(log.allLines(), QStringList{QStringLiteral("🔔 Notification tapped: /d/clip.mp4")});
        QCOMPARE(log.lines(LogChannel::Stdout).size(), 1);
        QCOMPARE(f.client->shown.size(), 1);
    }
};

QTEST_GUILESS_MAIN(NotificationServiceTest)
#include "tst_notification_service.moc"
