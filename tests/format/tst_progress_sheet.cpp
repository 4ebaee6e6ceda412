/*
 * Exercises the download progress sheet against the fake engine. Events published for the sheet's
 * download id drive its heading, status, percent, bar and cancel button, and a terminal event
 * starts the close sequence. Motion's manual clock drives time, so the two-second wait before
 * closing can be stepped to the millisecond. The completion cases check the onCompleted and
 * onOpenHistory callbacks, the first-download preference flag and the review request, and the
 * failure and preference-error cases check which of these are left out.
 */
#include <QTest>

#include "features/home/presentation/widgets/download_progress_sheet.h"
#include "format_test_kit.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "platform/core/task_utils.h"
#include "platform/preferences/memory_preference_store.h"
#include "support/fake_ffmpeg_download_service.h"
#include "support/fake_review_service.h"
#include "support/test_environment.h"

using namespace FormatTestKit;

namespace {
// An empty status leaves the sheet's previous status text in place, and a set error makes the
// event a failure.
DownloadProgress progressEvent(const QString& id, int progress, std::optional<QString> status,
                               bool completed = false, std::optional<QString> error = std::nullopt) {
    DownloadProgress e;
    e.downloadId = id;
    e.progress = progress;
    e.statusText = std::move(status);
    e.isCompleted = completed;
    e.errorMessage = std::move(error);
    return e;
}

// Counts calls to the sheet's two callbacks; the lambdas capture it by reference, so it must
// outlive the sheet.
struct Opened {
    int completedCalls = 0;
    int historyCalls = 0;
};

// spawn runs the show task, and a single processEvents pass lets the sheet become the host's top
// content before it is read; the result can still be null, which the events case checks.
DownloadProgressSheet* open(Window& w, Opened& counts, const QString& id = QStringLiteral("d1")) {
    DownloadProgressSheet::Args args;
    args.downloadId = id;
    args.title = QStringLiteral("Clip");
    args.format = QStringLiteral("720p");
    args.onCompleted = [&counts] { ++counts.completedCalls; };
    args.onOpenHistory = [&counts] { ++counts.historyCalls; };
    spawn(DownloadProgressSheet::show(w.host, std::move(args)));
    QCoreApplication::processEvents();
    return topContent<DownloadProgressSheet>(w.host);
}
}  // namespace

// Registers the type so QList<DownloadProgress> can serve as a column in events_data.
Q_DECLARE_METATYPE(DownloadProgress)

class ProgressSheetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { FormatTestKit::init(); }

    void events_data() {
        QTest::addColumn<QList<DownloadProgress>>("events");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<double>("bar");  // -1: runs without a value
        QTest::addColumn<bool>("cancel");
        QTest::newRow("waiting") << QList<DownloadProgress>{} << "Connecting..."
                                 << "Connecting..."
                                 << "0%" << 0.0 << true;
        // Events for any other id are ignored, so the sheet stays in its waiting state.
        QTest::newRow("another download changes nothing")
            << QList<DownloadProgress>{progressEvent("other", 40, QStringLiteral("Downloading..."))}
            << "Connecting..."
            << "Connecting..."
            << "0%" << 0.0 << true;
        QTest::newRow("running") << QList<DownloadProgress>{progressEvent("d1", 25,
                                                                          QStringLiteral("Downloading..."))}
                                 << "Downloading..."
                                 << "Downloading..."
                                 << "25%" << 0.25 << true;
        // Progress -1 means an unknown size: the percent reads "..." and barFraction is empty,
        // giving a bar that runs without a value.
        QTest::newRow("unknown size")
            << QList<DownloadProgress>{progressEvent("d1", -1, QStringLiteral("Downloading..."))}
            << "Downloading..."
            << "Downloading..."
            << "..." << -1.0 << true;
        // A later numeric event brings the fraction back: 30 shows as "30%" and 0.3.
        QTest::newRow("a number after unknown")
            << QList<DownloadProgress>{progressEvent("d1", -1, QStringLiteral("Downloading...")),
                                       progressEvent("d1", 30, {})}
            << "Downloading..."
            << "Downloading..."
            << "30%" << 0.3 << true;
        // The second event has no status, so "Processing..." from the first one stays.
        QTest::newRow("no status keeps the phase")
            << QList<DownloadProgress>{progressEvent("d1", 60, QStringLiteral("Processing...")),
                                       progressEvent("d1", 70, {})}
            << "Processing..."
            << "Processing..."
            << "70%" << 0.7 << true;
        // Completion changes the heading to "Download Complete!" but leaves the last status, sets
        // 100% and 1.0, and hides cancel.
        QTest::newRow("completed") << QList<DownloadProgress>{progressEvent("d1", 90,
                                                                            QStringLiteral("Processing...")),
                                                              progressEvent("d1", 100, {}, true)}
                                   << "Download Complete!"
                                   << "Processing..."
                                   << "100%" << 1.0 << false;
        // An error sets the heading to "Download Failed", leaves the status at its initial
        // "Connecting..." and hides cancel.
        QTest::newRow("failed") << QList<DownloadProgress>{progressEvent("d1", 0, {}, false,
                                                                         QStringLiteral("HTTP 404"))}
                                << "Download Failed"
                                << "Connecting..."
                                << "0%" << 0.0 << false;
    }
    void events() {
        QFETCH(QList<DownloadProgress>, events);
        QFETCH(QString, heading);
        QFETCH(QString, status);
        QFETCH(QString, percent);
        QFETCH(double, bar);
        QFETCH(bool, cancel);
        auto w = openWindow();
        Motion::setManualClock(true);
        Opened counts;
        DownloadProgressSheet* sheet = open(*w, counts);
        QVERIFY(sheet);
        for (const DownloadProgress& e : events) {
            w->engine->publish(e);
        }
        QCoreApplication::processEvents();
        QCOMPARE(sheet->headingText(), heading);
        QCOMPARE(sheet->statusText(), status);
        QCOMPARE(sheet->percentText(), percent);
        // A bar of -1 means there must be no fraction at all; otherwise value_or(-2) makes a
        // missing fraction fail the compare.
        if (bar < 0) {
            QVERIFY(!sheet->barFraction());
        } else {
            QCOMPARE(sheet->barFraction().value_or(-2), bar);
        }
        QCOMPARE(sheet->showsCancel(), cancel);
    }

    void firstCompletionOpensTheHistoryOnceAndAsksForAReview() {
        auto w = openWindow();
        w->review->available = true;
        Motion::setManualClock(true);
        // Both rounds use one window and its preferences, so the second round sees the
        // first-download flag that the first one wrote.
        for (int round = 0; round < 2; ++round) {
            Opened counts;
            const QString id = QStringLiteral("d") + QString::number(round);
            DownloadProgressSheet* sheet = open(*w, counts, id);
            QPointer<DownloadProgressSheet> alive(sheet);
            w->engine->publish(progressEvent(id, 100, {}, true));
            w->engine->publish(progressEvent(id, 100, {}, true));  // a second terminal event starts nothing
            QCoreApplication::processEvents();
            QVERIFY(sheet->terminalHandled());
            QCOMPARE(counts.completedCalls, 1);  // at once, before the wait
            QCOMPARE(sheet->barColor(), QColor(0xFF4ECDC4));
            // At 1999 ms the sheet is still shown; one more millisecond reaches the 2000 ms wait
            // and starts the close.
            Motion::advance(1999);
            QVERIFY(w->host->isShown(OverlayHost::routeOf(sheet)));
            Motion::advance(1);
            // The sheet may be deleted once closed, so the QPointer is checked before its route is
            // looked up.
            QTRY_VERIFY(!alive || !w->host->isShown(OverlayHost::routeOf(alive)));
            // History opens only after the first completion ever, while a review is requested on
            // every completion as long as the fake reports one available.
            QCOMPARE(counts.historyCalls, round == 0 ? 1 : 0);
            QCOMPARE(counts.completedCalls, 1);
            QCOMPARE(w->review->requests, round + 1);
        }
        QCOMPARE(w->env->preferences().values().value(DownloadProgressSheet::kFirstDownloadKey).toBool(),
                 true);
    }

    void aFailureClosesWithoutConsumingTheFlag() {
        auto w = openWindow();
        w->review->available = true;
        Motion::setManualClock(true);
        Opened counts;
        DownloadProgressSheet* sheet = open(*w, counts);
        QPointer<DownloadProgressSheet> alive(sheet);
        w->engine->publish(progressEvent("d1", 0, {}, false, QStringLiteral("boom")));
        QCoreApplication::processEvents();
        QCOMPARE(sheet->errorMessage(), std::optional<QString>(QStringLiteral("boom")));
        // A failure waits the same 2000 ms, then closes with no callback, no review availability
        // check and no first-download flag written.
        Motion::advance(2000);
        QTRY_VERIFY(!alive || !w->host->isShown(OverlayHost::routeOf(alive)));
        QCOMPARE(counts.completedCalls, 0);
        QCOMPARE(counts.historyCalls, 0);
        QCOMPARE(w->review->availabilityChecks, 0);
        QVERIFY(!w->env->preferences().values().contains(DownloadProgressSheet::kFirstDownloadKey));
    }

    void aPreferenceErrorCountsAsShownAndStillCloses() {
        auto w = openWindow();
        // Every preference read now fails; the sheet treats that as the flag already set, so
        // history is not opened, yet onCompleted still runs and the sheet still closes.
        w->env->preferences().setFailReads(true);
        Motion::setManualClock(true);
        Opened counts;
        DownloadProgressSheet* sheet = open(*w, counts);
        QPointer<DownloadProgressSheet> alive(sheet);
        w->engine->publish(progressEvent("d1", 100, {}, true));
        QCoreApplication::processEvents();
        Motion::advance(2000);
        QTRY_VERIFY(!alive || !w->host->isShown(OverlayHost::routeOf(alive)));
        QCOMPARE(counts.completedCalls, 1);
        QCOMPARE(counts.historyCalls, 0);
        QCOMPARE(w->review->requests, 0);  // not configured
    }

    void startsFromTheEnginesLastEvent() {
        auto w = openWindow();
        Motion::setManualClock(true);
        // Published before any sheet exists; the engine keeps it as the last event for d1, so the
        // sheet starts from it, already completed, with onCompleted called once.
        w->engine->publish(progressEvent("d1", 100, {}, true));
        QCoreApplication::processEvents();
        Opened counts;
        DownloadProgressSheet* sheet = open(*w, counts);
        QVERIFY(sheet->isCompleted());
        QCOMPARE(sheet->headingText(), QStringLiteral("Download Complete!"));
        QCOMPARE(counts.completedCalls, 1);
    }

    void cancelClosesAtOnce() {
        auto w = openWindow();
        Opened counts;
        DownloadProgressSheet* sheet = open(*w, counts);
        QPointer<DownloadProgressSheet> alive(sheet);
        auto* cancel = sheet->findChild<QWidget*>(QStringLiteral("CancelDownloadButton"));
        click(cancel);
        // The route is hidden or gone right after the click, with no wait, while the engine's
        // cancel of d1 arrives later, hence the polled compare.
        QVERIFY(!alive || !w->host->isShown(OverlayHost::routeOf(alive)));
        QTRY_COMPARE(w->engine->cancelled, QStringList{QStringLiteral("d1")});
    }
};

QTEST_MAIN(ProgressSheetTest)
#include "tst_progress_sheet.moc"
