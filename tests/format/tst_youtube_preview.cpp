/*
 * Covers the YouTube preview page and its link to the format sheet, using fake video controllers
 * whose initialisation can fail at once or wait until the case resolves it. A preview tries the
 * session's direct URL first and switches once to the proxy URL when opening fails, times out or
 * playback breaks off. Each step is logged as a "[YouTube][playback][event]" line that the cases
 * read back through LogCapture. The sheet, the page and the download request share one session
 * object, so a switch made while previewing changes the URL the download later uses.
 */
#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include "features/home/presentation/pages/youtube_video_player_page.h"
#include "features/home/presentation/widgets/format_sheet.h"
#include "format_test_kit.h"
#include "infrastructure/env/app_config.h"
#include "infrastructure/service/youtube_source_session.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/network_thumbnail.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "platform/core/task_utils.h"
#include "support/fake_ffmpeg_download_service.h"
#include "support/fake_media_players.h"
#include "support/log_capture.h"

using namespace FormatTestKit;

namespace {
// kBest is the session's direct URL, and kProxy is the absolute form of "/proxy/yt1" under the
// base URL set in initTestCase.
const QString kBest = QStringLiteral("https://rr.example/videoplayback?id=1&sig=s");
const QString kProxy = QStringLiteral("https://api.example/proxy/yt1");

// The label "data:yt1" appears in every log line; fallbackUsed true starts the session already on
// the proxy source with its one switch spent.
std::shared_ptr<YoutubeSourceSession> session(const QString& proxy, bool fallbackUsed = false) {
    return std::make_shared<YoutubeSourceSession>(
        kBest, QStringLiteral("data:yt1"), proxy, std::nullopt,
        fallbackUsed ? YoutubeSourceType::proxy : YoutubeSourceType::direct, fallbackUsed);
}

// The events of the preview's session log lines, in order.
QStringList playbackEvents(const LogCapture& log) {
    // Keeps only the word in the third bracket of stdout lines that begin with
    // "[YouTube][playback]", so "[YouTube][playback][fallback] label=..." yields "fallback" and
    // other lines are skipped.
    static const QRegularExpression event(QStringLiteral(R"(^\[YouTube\]\[playback\]\[(\w+)\])"));
    QStringList events;
    for (const QString& line : log.lines(LogChannel::Stdout)) {
        const QRegularExpressionMatch match = event.match(line);
        if (match.hasMatch()) {
            events << match.captured(1);
        }
    }
    return events;
}

// Fake controllers are found by the URL they were opened with; nullptr means none with that path
// is alive, either never created or already released.
FakeVideoController* controllerFor(const QString& url) {
    for (FakeVideoController* controller : FakeVideoController::alive()) {
        if (controller->path() == url) {
            return controller;
        }
    }
    return nullptr;
}

YoutubeVideoPlayerPage* openPage(OverlayHost* host, std::shared_ptr<YoutubeSourceSession> item,
                                 std::optional<QString> title = QStringLiteral("A video")) {
    // spawn starts the open task, and the page is read back as the host's top content right after.
    spawn(YoutubeVideoPlayerPage::open(host, std::move(item), std::move(title)));
    return topContent<YoutubeVideoPlayerPage>(host);
}

// withProxy false leaves proxyUrl unset, which keeps the sheet from building a session.
DataDownloaderEntity youtubeReply(bool withProxy) {
    DataDownloaderEntity d;
    d.id = QStringLiteral("yt1");
    d.title = QStringLiteral("A video");
    d.duration = 600;
    d.bestUrl = kBest;
    if (withProxy) {
        d.proxyUrl = QStringLiteral("/proxy/yt1");
    }
    d.extractor = QStringLiteral("youtube");
    return d;
}

FormatSheetCallbacks sheetCallbacks() {
    FormatSheetCallbacks c;
    c.currentLinkText = [] { return QStringLiteral("https://www.youtube.com/watch?v=yt1"); };
    return c;
}

QString shotsDir() {
    return QStringLiteral(KLIPVANE_BINARY_DIR) + QStringLiteral("/screenshots");
}
}  // namespace

class YoutubePreviewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        FormatTestKit::init();
        AppConfig::setBaseUrl(QStringLiteral("https://api.example/api"));
        // Pages now build fake controllers, and the format sheet opens its preview through the
        // real page, so a click on the sheet's media card leads to the page tested here.
        YoutubeVideoPlayerPage::setControllerFactory(FakeVideoController::factory());
        FormatSheet::setPreviewOpener(&YoutubeVideoPlayerPage::open);
        QDir().mkpath(shotsDir());
    }

    // The failing and pending lists and the timeout are static, so each case is reset to no
    // failing or pending path and the default timeout.
    void init() {
        FakeVideoController::failingPaths().clear();
        FakeVideoController::pendingPaths().clear();
        YoutubeVideoPlayerPage::setInitializeTimeout({});
    }

    void outcomes_data() {
        QTest::addColumn<QString>("proxy");
        QTest::addColumn<bool>("fallbackUsed");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QString>("playing");  // the URL that ends up playing; empty: the error
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("pill");

        // The pill stays empty while a video plays, even one from the proxy, and reads "Source:
        // proxy" when the proxy attempt ends in the error.
        QTest::newRow("direct plays")
            << kProxy << false << QStringList{} << kBest << QStringList{"attempt", "success"} << QString();
        QTest::newRow("direct fails, proxy plays")
            << kProxy << false << QStringList{kBest} << kProxy
            << QStringList{"attempt", "fallback", "attempt", "success"} << QString();
        // After the proxy also fails there is no second switch, logged as fallback_skipped just
        // before failure.
        QTest::newRow("both fail") << kProxy << false << QStringList{kBest, kProxy} << QString()
                                   << QStringList{"attempt", "fallback", "attempt", "fallback_skipped",
                                                  "failure"}
                                   << QStringLiteral("Source: proxy");
        // An empty proxy leaves nothing to switch to, so the first failure goes straight to
        // fallback_skipped.
        QTest::newRow("no proxy") << QString() << false << QStringList{kBest} << QString()
                                  << QStringList{"attempt", "fallback_skipped", "failure"} << QString();
        // A session that already used its fallback starts on kProxy, so only that path needs to
        // fail and no switch is tried.
        QTest::newRow("fallback already used")
            << kProxy << true << QStringList{kProxy} << QString()
            << QStringList{"attempt", "fallback_skipped", "failure"} << QStringLiteral("Source: proxy");
    }
    void outcomes() {
        QFETCH(QString, proxy);
        QFETCH(bool, fallbackUsed);
        QFETCH(QStringList, failing);
        QFETCH(QString, playing);
        QFETCH(QStringList, events);
        QFETCH(QString, pill);
        FakeVideoController::failingPaths() = failing;
        auto w = openWindow();
        LogCapture log;
        const auto item = session(proxy, fallbackUsed);
        YoutubeVideoPlayerPage* page = openPage(w->host, item);
        QVERIFY(page);
        // Waits until loading ends or an error shows, whichever outcome the row leads to.
        QTRY_VERIFY(!page->isLoading() || page->errorText());
        QCOMPARE(playbackEvents(log), events);
        QVERIFY(!page->isSwitching());
        if (playing.isEmpty()) {
            QCOMPARE(page->errorText(),
                     std::optional<QString>(QStringLiteral("Video preview failed to load.")));
            QCOMPARE(page->statusText(), QStringLiteral("Video preview failed to load."));
            QVERIFY(!page->currentController());
            // On an error every controller is released, which is polled because release can come
            // after the error appears.
            QTRY_VERIFY(FakeVideoController::alive().isEmpty());
            // The page stays until the user leaves it.
            QCOMPARE(topContent<YoutubeVideoPlayerPage>(w->host), page);
        } else {
            auto* current = qobject_cast<FakeVideoController*>(page->currentController());
            QVERIFY(current);
            QCOMPARE(current->path(), playing);
            QVERIFY(current->isPlaying());
            QVERIFY(page->isPlayingShown());
            QVERIFY(!page->errorText());
            QCOMPARE(page->statusText(), QString());  // no cover over a playing video
            // On success only the playing controller stays alive; the failed direct one is
            // released.
            QTRY_COMPARE(FakeVideoController::alive().size(), 1);
        }
        QCOMPARE(page->sourcePillText(), pill);
        // Every line is the session's, with the stage and the reason of a failure.
        if (events.contains(QStringLiteral("fallback"))) {
            // The fallback line is written after the switch, so it already shows source=proxy,
            // fallbackUsed=true and the proxy URL, while its reason names the direct URL that
            // could not be opened.
            QVERIFY(log.contains(QStringLiteral("[YouTube][playback][fallback] label=data:yt1 source=proxy "
                                                "fallbackUsed=true url=https://api.example/proxy/yt1 "
                                                "reason=initialize_failed: Exception: cannot open ") +
                                 kBest));
        }
    }

    void aSwitchShowsTheBackupTextAndTheSourcePill() {
        FakeVideoController::failingPaths() = {kBest};
        // The direct URL fails at once and the proxy waits, which holds the page in its switching
        // state until resolveInitialize below.
        FakeVideoController::pendingPaths() = {kProxy};
        auto w = openWindow();
        const auto item = session(kProxy);
        YoutubeVideoPlayerPage* page = openPage(w->host, item);
        QTRY_VERIFY(page->isSwitching());
        QVERIFY(page->isLoading());
        QCOMPARE(page->statusText(), QStringLiteral("Switching to backup stream..."));
        QCOMPARE(page->sourcePillText(), QStringLiteral("Source: proxy"));
        QVERIFY(grabPage(w.get(), QStringLiteral("youtube_preview_switching")));
        // Resolving with no argument succeeds, which ends the switch and clears the status text.
        controllerFor(kProxy)->resolveInitialize();
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(!page->isSwitching());
        QCOMPARE(page->statusText(), QString());
    }

    void aSessionThatUsedItsFallbackLoadsTheProxyWithThePill() {
        FakeVideoController::pendingPaths() = {kProxy};
        auto w = openWindow();
        // No title is given; a session whose fallback is used opens only the proxy controller and
        // never one for kBest.
        YoutubeVideoPlayerPage* page = openPage(w->host, session(kProxy, true), std::nullopt);
        QVERIFY(page->isLoading());
        QVERIFY(controllerFor(kProxy));
        QVERIFY(!controllerFor(kBest));
        QCOMPARE(page->statusText(), QStringLiteral("Loading video..."));
        QCOMPARE(page->sourcePillText(), QStringLiteral("Source: proxy"));
        QVERIFY(grabPage(w.get(), QStringLiteral("youtube_preview_loading")));
        // Resolving with a message fails the initialisation, and with no switch left the page
        // shows its error.
        controllerFor(kProxy)->resolveInitialize(QStringLiteral("403"));
        QTRY_VERIFY(page->errorText());
        QVERIFY(grabPage(w.get(), QStringLiteral("youtube_preview_error")));
    }

    void anInitialisationThatNeverEndsCountsAsAFailure() {
        // With a 50 ms limit, the pending kBest initialisation that nobody resolves counts as a
        // failure.
        YoutubeVideoPlayerPage::setInitializeTimeout(std::chrono::milliseconds(50));
        FakeVideoController::pendingPaths() = {kBest};
        auto w = openWindow();
        LogCapture log;
        const auto item = session(kProxy);
        YoutubeVideoPlayerPage* page = openPage(w->host, item);
        QTRY_VERIFY(!page->isLoading());
        // The timeout is logged as initialize_failed with "timed out after 50 ms", and the page
        // moves on to kProxy.
        QCOMPARE(qobject_cast<FakeVideoController*>(page->currentController())->path(), kProxy);
        QVERIFY(log.contains(QStringLiteral("[fallback]")));
        QVERIFY(log.contains(QStringLiteral("reason=initialize_failed: timed out after 50 ms")));
        // The abandoned attempt is released once it ends.
        FakeVideoController* abandoned = controllerFor(kBest);
        QVERIFY(abandoned);
        // The abandoned kBest controller stays alive until its own initialisation ends and is
        // released only then, while the current controller stays on the proxy.
        abandoned->resolveInitialize();
        QTRY_VERIFY(!controllerFor(kBest));
        QCOMPARE(qobject_cast<FakeVideoController*>(page->currentController())->path(), kProxy);
    }

    void anErrorDuringPlaybackSwitchesOnceThenShowsTheError() {
        auto w = openWindow();
        LogCapture log;
        const auto item = session(kProxy);
        YoutubeVideoPlayerPage* page = openPage(w->host, item);
        QTRY_VERIFY(page->isPlayingShown());
        // A break-off during playback triggers the same single switch, logged with the break-off
        // text as its reason.
        controllerFor(kBest)->breakOff(QStringLiteral("stream broke off"));
        QTRY_COMPARE(qobject_cast<FakeVideoController*>(page->currentController())->path(), kProxy);
        QTRY_VERIFY(!page->isLoading());
        QVERIFY(
            log.contains(QStringLiteral("[YouTube][playback][fallback] label=data:yt1 source=proxy "
                                        "fallbackUsed=true url=https://api.example/proxy/yt1 "
                                        "reason=stream broke off")));
        // The second break-off finds the fallback spent, so it logs failure and shows the error;
        // the session's active URL stays on the proxy and the page stays open.
        controllerFor(kProxy)->breakOff(QStringLiteral("stream broke off again"));
        QTRY_VERIFY(page->errorText());
        QVERIFY(
            log.contains(QStringLiteral("[YouTube][playback][failure] label=data:yt1 source=proxy "
                                        "fallbackUsed=true url=https://api.example/proxy/yt1 "
                                        "reason=stream broke off again")));
        QCOMPARE(item->activeUrl(), kProxy);
        QCOMPARE(topContent<YoutubeVideoPlayerPage>(w->host), page);
    }

    void closingWhileTheSourceLoadsLeavesNoPlayer() {
        FakeVideoController::pendingPaths() = {kBest};
        auto w = openWindow();
        LogCapture log;
        QPointer<YoutubeVideoPlayerPage> page = openPage(w->host, session(kProxy));
        QPointer<FakeVideoController> loading = controllerFor(kBest);
        QVERIFY(loading && loading->isInitializing());
        // Back is pressed while kBest is still initialising, and the page's deletion is polled.
        click(page->findChild<QWidget*>(QStringLiteral("youtubePreviewBack")));
        QTRY_VERIFY(!page);
        // Resolving after the page has closed must not start playback: the late controller is
        // released and no success or failure line follows the lone attempt.
        loading->resolveInitialize();
        QTRY_VERIFY(!loading);
        QVERIFY(FakeVideoController::alive().isEmpty());
        QCOMPARE(playbackEvents(log), QStringList{"attempt"});
    }

    void tapsToggleBetweenPlayAndPause() {
        auto w = openWindow();
        YoutubeVideoPlayerPage* page = openPage(w->host, session(kProxy));
        QTRY_VERIFY(page->isPlayingShown());
        auto* current = qobject_cast<FakeVideoController*>(page->currentController());
        auto* icon = page->findChild<QWidget*>(QStringLiteral("youtubePreviewPlayButton"));
        QVERIFY(icon && icon->isVisible());
        // The play button pauses the same controller, and a tap on the video area resumes it.
        click(icon);
        QTRY_VERIFY(!page->isPlayingShown());
        QVERIFY(!current->isPlaying());
        click(page->findChild<QWidget*>(QStringLiteral("youtubePreviewVideoTap")));
        QTRY_VERIFY(page->isPlayingShown());
        QVERIFY(current->isPlaying());
    }

    void theTitleFallsBackToYoutubePreview_data() {
        QTest::addColumn<bool>("hasTitle");
        QTest::addColumn<QString>("shown");
        QTest::newRow("title") << true << QStringLiteral("Cats");
        // With no title the page shows "YouTube Preview".
        QTest::newRow("none") << false << QStringLiteral("YouTube Preview");
    }
    void theTitleFallsBackToYoutubePreview() {
        QFETCH(bool, hasTitle);
        QFETCH(QString, shown);
        auto w = openWindow();
        const std::optional<QString> title =
            hasTitle ? std::optional<QString>(QStringLiteral("Cats")) : std::nullopt;
        YoutubeVideoPlayerPage* page = openPage(w->host, session(kProxy), title);
        QCOMPARE(page->titleText(), shown);
    }

    void aSwitchDuringPreviewCarriesIntoTheDownload() {
        // kBest fails at once, so the preview ends up playing the proxy.
        FakeVideoController::failingPaths() = {kBest};
        auto w = openWindow();
        FormatSheet::show(w->host, youtubeReply(true), sheetCallbacks());
        QTRY_VERIFY(topContent<FormatSheet>(w->host));
        FormatSheet* sheet = topContent<FormatSheet>(w->host);
        const std::shared_ptr<YoutubeSourceSession> item = sheet->model().session();
        QVERIFY(item);
        // A proxy path gives the sheet a session and a play mark on its thumbnail, and the
        // download URL starts as the direct kBest.
        QVERIFY(sheet->findChild<NetworkThumbnail*>(QStringLiteral("FormatThumbnail"))->hasPlayMark());
        QCOMPARE(sheet->model().downloadUrl(), kBest);

        click(sheet->findChild<QWidget*>(QStringLiteral("FormatMediaCard")));
        QTRY_VERIFY(topContent<YoutubeVideoPlayerPage>(w->host));
        YoutubeVideoPlayerPage* page = topContent<YoutubeVideoPlayerPage>(w->host);
        QCOMPARE(page->titleText(), QStringLiteral("A video"));
        QCOMPARE(w->host->routes().size(), 2);  // a full page above the sheet
        QTRY_VERIFY(page->isPlayingShown());
        // The switch is recorded in the shared session, which is how the sheet later sees it.
        QCOMPARE(item->sourceType(), YoutubeSourceType::proxy);

        click(page->findChild<QWidget*>(QStringLiteral("youtubePreviewBack")));
        QTRY_COMPARE(topContent<FormatSheet>(w->host), sheet);
        // Back on the sheet the download URL follows the session to kProxy, and the preview's
        // controllers are all released.
        QTRY_COMPARE(sheet->model().downloadUrl(), kProxy);
        QTRY_VERIFY(FakeVideoController::alive().isEmpty());

        sheet->selectFormat(QStringLiteral("720p"));
        click(sheet->downloadButton());
        QTRY_COMPARE(w->engine->starts.size(), 1);
        const DownloadStartRequest& request = w->engine->starts.first();
        QCOMPARE(request.url, kProxy);
        // The request carries the same session, and its stored URL form round-trips both the proxy
        // source type and fallbackUsed.
        QCOMPARE(request.youtubeSession.get(), item.get());
        const std::optional<YoutubeStoredSource> stored =
            YoutubeSourceSession::tryParseStoredUrl(request.youtubeSession->toStoredUrl());
        QVERIFY(stored);
        QCOMPARE(stored->sourceType, YoutubeSourceType::proxy);
        QVERIFY(stored->fallbackUsed);
    }

    void withoutAProxyThereIsNoPreview() {
        auto w = openWindow();
        FormatSheet::show(w->host, youtubeReply(false), sheetCallbacks());
        QTRY_VERIFY(topContent<FormatSheet>(w->host));
        FormatSheet* sheet = topContent<FormatSheet>(w->host);
        // Without a proxy path there is no session and no play mark, and a click on the card opens
        // nothing.
        QVERIFY(!sheet->model().session());
        QVERIFY(!sheet->findChild<NetworkThumbnail*>(QStringLiteral("FormatThumbnail"))->hasPlayMark());
        click(sheet->findChild<QWidget*>(QStringLiteral("FormatMediaCard")));
        // The short wait gives time for a page to appear, if the click opened one, before the
        // route count is checked.
        QTest::qWait(20);
        QCOMPARE(w->host->routes().size(), 1);
        QCOMPARE(topContent<FormatSheet>(w->host), sheet);
        QVERIFY(FakeVideoController::alive().isEmpty());
    }

private:
    // processEvents lets pending layout and painting run before the grab, which is saved to the
    // shared screenshots folder; the save result is returned for the caller to verify.
    static bool grabPage(FormatTestKit::Window* w, const QString& name) {
        QCoreApplication::processEvents();
        return w->window->grab().save(shotsDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};

QTEST_MAIN(YoutubePreviewTest)
#include "tst_youtube_preview.moc"
