/*
 * Tests when the history cubit reloads its lists: on engine progress events, with overlapping or
 * failing reads, and after close or destruction. Published engine events are posted and reach the
 * cubit only when deliverEvents flushes the queue, so a test can publish, change things and only
 * then deliver. holdNextRead gates and failNextRead let tests order reads against each other and
 * against selection changes, and downloads->reads() counts the list reads started. Several tests
 * end by awaiting getAll, so pending reloads finish before the world is dropped.
 */
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include "history_cubit_fixture.h"
#include "infrastructure/di/app_state_observer.h"
#include "platform/core/app_exception.h"
#include "support/log_capture.h"
#include "support/wait_for_task.h"

namespace {
// Builds an engine progress event for one download id with the given percent and completion flag.
DownloadProgress progressEvent(const QString& id, int percent, bool completed = false) {
    DownloadProgress progress;
    progress.downloadId = id;
    progress.progress = percent;
    progress.isCompleted = completed;
    return progress;
}

// Hands the queued engine events to their listeners.
void deliverEvents() {
    QCoreApplication::sendPostedEvents();
}
}  // namespace

class HistoryReloadsTest : public QObject, HistoryCubitFixture {
    Q_OBJECT
private Q_SLOTS:
    void init() { makeWorld(); }
    void cleanup() {
        // The error observer is static on CubitBase, so the one some tests install is cleared here
        // to keep it from reaching later tests.
        dropWorld([] { CubitBase::setObserver(nullptr); });
    }

    void progressReloads_data() {
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<bool>("reloads");
        // The rows fix the reload rule by example: -1, 1, 2 and 5 do not reload; 0, 10, 50 and 100
        // do. A completed event reloads even at 97, which is not one of the reloading values.
        QTest::newRow("unknown size") << -1 << false << false;
        QTest::newRow("connecting") << 1 << false << false;
        QTest::newRow("transfer 2") << 2 << false << false;
        QTest::newRow("transfer 5") << 5 << false << false;
        QTest::newRow("failure") << 0 << false << true;
        QTest::newRow("transfer 10") << 10 << false << true;
        QTest::newRow("processing 50") << 50 << false << true;
        QTest::newRow("100") << 100 << false << true;
        QTest::newRow("completed") << 100 << true << true;
        QTest::newRow("completed off step") << 97 << true << true;
    }
    void progressReloads() {
        QFETCH(int, percent);
        QFETCH(bool, completed);
        QFETCH(bool, reloads);
        // The default listening mode reacts to events without waiting for a first load.
        cubit().listenToProgress();
        world().addRecord(QStringLiteral("1"), 0, DownloadStatus::downloading);
        StateRecorder recorder(cubit());
        world().engine->publish(progressEvent(QStringLiteral("1"), percent, completed));
        deliverEvents();
        // Exactly one read when the event reloads, none otherwise.
        QCOMPARE(world().downloads->reads(), reloads ? 1 : 0);
        if (reloads) {
            // QTRY_COMPARE polls because the reload ends asynchronously; the recorder then shows
            // that progress reloads never set the loading flag.
            QTRY_COMPARE(idsOf(cubit().state().downloads), QStringList({"1"}));
            QVERIFY(std::none_of(recorder.states.cbegin(), recorder.states.cend(),
                                 [](const HistoryState& s) { return s.isLoading; }));
        }
    }

    void eachRepeatedStepReloadsAgain() {
        cubit().listenToProgress();
        for (int i = 0; i < 3; ++i) {
            // Three identical events at 60 are not merged: each one starts its own read.
            world().engine->publish(progressEvent(QStringLiteral("1"), 60));
        }
        deliverEvents();
        QCOMPARE(world().downloads->reads(), 3);
        TestTasks::waitFor(world().downloads->getAll());  // the database works in order: the reloads are done
    }

    // A holder whose lists nobody reads before a view first shows them leaves them unread
    // through the events until then; from its first load on, events reload as always.
    void eventsWaitForTheFirstLoadWhenAsked() {
        world().addRecord(QStringLiteral("1"), 0, DownloadStatus::downloading);
        // onceLoaded makes events before the first load start no read, so the list stays empty and
        // no load counts as started.
        cubit().listenToProgress(HistoryCubit::ProgressReloads::onceLoaded);
        world().engine->publish(progressEvent(QStringLiteral("1"), 100, true));
        world().engine->publish(progressEvent(QStringLiteral("1"), 10));
        deliverEvents();
        QCOMPARE(world().downloads->reads(), 0);
        QVERIFY(cubit().state().downloads.isEmpty());
        QVERIFY(!cubit().hasStartedLoading());

        TestTasks::waitFor(cubit().loadDownloads());
        QVERIFY(cubit().hasStartedLoading());
        QCOMPARE(world().downloads->reads(), 1);
        world().engine->publish(progressEvent(QStringLiteral("1"), 20));
        deliverEvents();
        // After the load, the next event reloads, which gives a second read.
        QCOMPARE(world().downloads->reads(), 2);
        TestTasks::waitFor(world().downloads->getAll());
    }

    // A read counts as a load only when it delivers: a failed first read (quiet or not) leaves
    // the lists to be read by the next one who needs them, and the events waiting until then;
    // while a read runs, the next one who needs them waits for it.
    void onlyADeliveredReadCountsAsLoaded() {
        world().addRecord(QStringLiteral("1"), 0, DownloadStatus::downloading);
        cubit().listenToProgress(HistoryCubit::ProgressReloads::onceLoaded);
        // Before any read, the lists still need their first load.
        QVERIFY(cubit().needsFirstLoad());
        world().downloads->failNextRead();
        // A failed silent read leaves the cubit not loaded and not reading, and still needing a
        // first load.
        QVERIFY_THROWS_EXCEPTION(AppException, TestTasks::waitFor(cubit().loadDownloads(true)));
        QVERIFY(!cubit().hasLoaded());
        QVERIFY(!cubit().isReading());
        QVERIFY(cubit().needsFirstLoad());
        world().engine->publish(progressEvent(QStringLiteral("1"), 20));
        deliverEvents();
        // The single read counted is the failed load; the event after it is still held back and
        // starts none.
        QCOMPARE(world().downloads->reads(), 1);

        auto gate = world().downloads->holdNextRead();
        auto reading = cubit().loadDownloads();
        QTRY_VERIFY(cubit().isReading());
        // While a read is held open, needsFirstLoad is false, so others wait for this read instead
        // of starting their own.
        QVERIFY(!cubit().needsFirstLoad());
        gate->release();
        TestTasks::waitFor(std::move(reading));
        QVERIFY(cubit().hasLoaded());
        QVERIFY(!cubit().isReading());
        QVERIFY(!cubit().needsFirstLoad());
        QCOMPARE(idsOf(cubit().state().downloads), QStringList({"1"}));
        world().engine->publish(progressEvent(QStringLiteral("1"), 30));
        deliverEvents();
        // Three reads: the failed one, the delivered load and the reload caused by the event after
        // it.
        QCOMPARE(world().downloads->reads(), 3);
        TestTasks::waitFor(world().downloads->getAll());
    }

    void listeningAgainReplacesTheSubscription() {
        cubit().listenToProgress();
        cubit().listenToProgress();
        // A second listenToProgress replaces the first subscription, so one event leads to exactly
        // one read.
        QCOMPARE(world().engine->progressStream().listenerCount(), 1);
        world().engine->publish(progressEvent(QStringLiteral("1"), 10));
        deliverEvents();
        QCOMPARE(world().downloads->reads(), 1);
        TestTasks::waitFor(world().downloads->getAll());
    }

    void reloadKeepsASelectionMadeMeanwhile() {
        world().addRecord(QStringLiteral("1"), 0);
        auto gate = world().downloads->holdNextRead();
        auto reload = cubit().loadDownloads(true);
        // The selection and folder changed while the read was held must survive it: the reload
        // replaces only the lists.
        cubit().toggleSelectionMode();
        cubit().toggleItemSelection(QStringLiteral("1"));
        cubit().selectFolder(QStringLiteral("f-1"));
        gate->release();
        TestTasks::waitFor(std::move(reload));
        QCOMPARE(idsOf(cubit().state().downloads), QStringList({"1"}));
        QVERIFY(cubit().state().isSelectionMode);
        QCOMPARE(cubit().state().selectedItemIds, QStringList({"1"}));
        QCOMPARE(cubit().state().selectedFolderId, std::optional(QStringLiteral("f-1")));
    }

    void olderReloadEndingLastIsDropped() {
        world().addRecord(QStringLiteral("1"), 0);
        auto gate = world().downloads->holdNextRead();
        auto older = cubit().loadDownloads();  // reads [1], then waits
        world().addRecord(QStringLiteral("2"), 1);
        // The newer silent load finishes first and already clears the flag that the older visible
        // load had set.
        TestTasks::waitFor(cubit().loadDownloads(true));  // reads [2, 1]
        QCOMPARE(idsOf(cubit().state().downloads), QStringList({"2", "1"}));
        QSignalSpy spy(&cubit(), &CubitBase::stateChanged);
        gate->release();
        TestTasks::waitFor(std::move(older));
        // The older result arrives last and is dropped entirely: no emission, and the newer lists
        // stay.
        QCOMPARE(spy.count(), 0);
        QCOMPARE(idsOf(cubit().state().downloads), QStringList({"2", "1"}));
        QVERIFY(!cubit().state().isLoading);
    }

    void failedVisibleReloadStopsLoadingAndKeepsTheLists() {
        CubitBase::setObserver(std::make_shared<AppStateObserver>());
        world().addRecord(QStringLiteral("1"), 0);
        TestTasks::waitFor(cubit().loadDownloads());
        world().addRecord(QStringLiteral("2"), 1);
        world().downloads->failNextRead();
        LogCapture log;
        // The failed visible reload clears the flag, keeps the previously loaded list ["1"], and
        // reports the error through the installed observer. The next load works and picks up
        // record 2.
        QVERIFY_THROWS_EXCEPTION(AppException, TestTasks::waitFor(cubit().loadDownloads()));
        QVERIFY(!cubit().state().isLoading);
        QCOMPARE(idsOf(cubit().state().downloads), QStringList({"1"}));
        QVERIFY(log.contains(QStringLiteral("onError(HistoryCubit, Exception: database is locked")));
        TestTasks::waitFor(cubit().loadDownloads());
        QCOMPARE(idsOf(cubit().state().downloads), QStringList({"2", "1"}));
    }

    void failedProgressReloadIsReportedOnce() {
        CubitBase::setObserver(std::make_shared<AppStateObserver>());
        cubit().listenToProgress();
        world().downloads->failNextRead();
        LogCapture log;
        world().engine->publish(progressEvent(QStringLiteral("1"), 0));
        deliverEvents();
        QTRY_VERIFY(log.contains(QStringLiteral("onError(HistoryCubit")));
        TestTasks::waitFor(world().downloads->getAll());
        // The failed progress reload is reported through the observer and must not also surface as
        // an unhandled error.
        QVERIFY(!log.contains(QStringLiteral("Unhandled error")));
    }

    void closeStopsEventsAndReloads() {
        world().addRecord(QStringLiteral("1"), 0);
        cubit().listenToProgress();
        auto gate = world().downloads->holdNextRead();
        auto inFlight = cubit().loadDownloads();
        QVERIFY(cubit().state().isLoading);
        world().engine->publish(progressEvent(QStringLiteral("1"), 100, true));  // queued, not yet delivered
        const HistoryState before = cubit().state();
        // After close the cubit no longer listens. The queued event, the released in-flight read
        // and later calls must then emit nothing, add no read, and leave the state equal to the
        // snapshot taken before.
        cubit().close();
        QVERIFY(!cubit().isListeningToProgress());
        QSignalSpy spy(&cubit(), &CubitBase::stateChanged);
        deliverEvents();
        gate->release();
        TestTasks::waitFor(std::move(inFlight));
        QCOMPARE(world().downloads->reads(), 1);
        cubit().toggleSelectionMode();
        TestTasks::waitFor(cubit().createFolder(QStringLiteral("Late")));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(cubit().state(), before);
    }

    void destroyedHolderIgnoresItsReloads() {
        world().addRecord(QStringLiteral("1"), 0);
        cubit().listenToProgress();
        auto gate = world().downloads->holdNextRead();
        auto reload = cubit().loadDownloads();
        auto removal = cubit().deleteDownload(QStringLiteral("1"));
        world().engine->publish(progressEvent(QStringLiteral("1"), 10));
        // Destroys the cubit while a read is held, a deletion is pending and an event is queued.
        // The engine deletion still happens, but the queued event starts no read, so the count
        // stays at 1.
        m_cubit.reset();
        deliverEvents();
        gate->release();
        TestTasks::waitFor(std::move(reload));
        TestTasks::waitFor(std::move(removal));
        QCOMPARE(world().engine->deleted, QStringList({"1"}));
        QCOMPARE(world().downloads->reads(), 1);
    }
};

// Runs the test slots under a QCoreApplication without a GUI; the moc include serves the in-file
// Q_OBJECT class.
QTEST_GUILESS_MAIN(HistoryReloadsTest)
#include "tst_reloads.moc"
