/*
 * Drives VideoEditorPage inside a ViewHarness with a fake ffmpeg runner, a fake review service and
 * scripted video controllers: loading and its failures, the format chips, trim and playback,
 * compression, and how an export ends, is stopped or outlives its page. init gives each test a
 * fresh temporary folder holding an input file that is not a real video, a fresh runner, and a
 * shown 900×720 host; cleanup takes them down in reverse. The page reports closing through
 * onClose, which records the output path in m_closes and then replaces the host's page, unless
 * m_closeFailure makes it throw; the back handler the page registers is kept in m_handler. The
 * clock is fixed at kNow and probeOutput tells the runner what the staged output holds before an
 * export.
 */
#include <QDir>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "editor_fakes.h"
#include "features/editor/presentation/pages/video_editor_page.h"
#include "features/editor/presentation/widgets/editor_controls.h"
#include "features/editor/presentation/widgets/video_editor_preview.h"
#include "infrastructure/shared/views/holdable_button.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/overlay_route.h"
#include "infrastructure/shared/views/toast_view.h"
#include "infrastructure/shared/views/trim_fine_tune_row.h"
#include "infrastructure/shared/views/trim_track_view.h"
#include "l10n/locale_controller.h"
#include "platform/core/app_exception.h"
#include "platform/core/clock.h"
#include "platform/core/next_emission.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_session.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "support/fake_ffmpeg_runner.h"
#include "support/fake_review_service.h"
#include "support/media_fixtures.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/wait_for_task.h"

// Opens when the test says so.
class Gate : public QObject {
    Q_OBJECT
public:
    // Emits opened, resuming every coroutine that awaits nextEmission on this gate; before that
    // call they stay suspended.
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};

namespace {
// The fixed time services() hands the page; exports are named "edited_<ms>", and the next free
// names count up from it, as kNow + 1, kNow + 2 and so on.
constexpr qint64 kNow = 1718000000000;

// The QPointer lets a page that has already closed be skipped; leave picks the dialog's variant,
// where false gives "Stop export?" and the page stays.
QCoro::Task<> askToStop(QPointer<VideoEditorPage> page, bool leave) {
    if (page) {
        co_await page->showCancelExportDialog(leave);
    }
}

// A page whose watermark seam the test controls: a watermark "exists" and its overlay image
// takes until release() to render.
class SlowWatermarkPage : public VideoEditorPage {
public:
    using VideoEditorPage::VideoEditorPage;
    // Always reporting a watermark makes every export render the overlay image first, which the
    // two tests below hold at the gate.
    bool hasWatermark() const override { return true; }
    // Records the scale and sets rendering, then waits on the gate; only after release() is a
    // small file written as watermark_1.png in the documents folder and its path returned.
    QCoro::Task<QString> createWatermarkOverlayFile(QString documents, QSizeF, double scale) override {
        renderScale = scale;
        rendering = true;
        co_await nextEmission(&gate, &Gate::opened);
        QFile file(documents + QStringLiteral("/watermark_1.png"));
        file.open(QIODevice::WriteOnly);
        file.write("png");
        co_return file.fileName();
    }
    // A fixed position, so the overlay filter's x and y can be computed in the test as 20 and 30.5
    // times the scale.
    QPointF calculateWatermarkPosition(QSizeF) const override { return {20, 30.5}; }
    void release() { gate.open(); }

    // Set by createWatermarkOverlayFile: the scale it was asked for and whether rendering has
    // begun.
    double renderScale = 0;
    bool rendering = false;
    Gate gate;
};
}  // namespace

class TestVideoEditorPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        // English, so the snack bar and dialog texts below compare against fixed strings.
        LocaleController::instance().setLocale(QStringLiteral("en"));
    }

    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_input = m_dir->filePath(QStringLiteral("clip.MOV"));
        QFile input(m_input);
        QVERIFY(input.open(QIODevice::WriteOnly));
        // Only the file's existence and its ".MOV" extension matter: the scripted players never
        // read it.
        input.write("not really a video");
        input.close();
        m_runner = std::make_shared<FakeFFmpegRunner>();
        m_review = std::make_shared<FakeReviewService>();
        // Recorded closes, the forced close failure and the registered handler are cleared so one
        // test's state does not leak into the next.
        m_closes.clear();
        m_closeFailure.reset();
        m_handler = {};
        m_harness = ViewHarness::shown(QSize(900, 720));
        m_host = m_harness->host;
    }
    // The harness, and with it every page, goes first: pages hold the runner by raw pointer
    // (s.ffmpeg) and write into m_dir, so both must outlive them.
    void cleanup() {
        m_harness.reset();
        m_runner.reset();
        m_dir.reset();
    }

    // --- loading, format, options ---

    void loadsAndDetectsTheFormat() {
        // The format comes from the input's extension, and the player's length of 4000 ms becomes
        // the whole trim range.
        VideoEditorPage* page = open();
        QVERIFY(page->isVideoInitialized());
        QCOMPARE(page->videoDurationMs(), qint64(4000));
        QCOMPARE(page->trimStartMs(), qint64(0));
        QCOMPARE(page->trimEndMs(), qint64(4000));
        QCOMPARE(page->currentFormat(), QStringLiteral("MOV"));
        QVERIFY(bool(m_handler));
        QCOMPARE(highlightedChips(page), QStringList{QStringLiteral("MOV")});
        // The current format's chip leaves the choice empty; WEBM then MOV returns to empty.
        page->tapFormat(QStringLiteral("MOV"));
        QVERIFY(!page->selectedFormat());
        clickChip(page, QStringLiteral("WEBM"));
        QCOMPARE(page->selectedFormat(), std::optional<QString>(QStringLiteral("WEBM")));
        QCOMPARE(highlightedChips(page), QStringList{QStringLiteral("WEBM")});
        clickChip(page, QStringLiteral("MOV"));
        QVERIFY(!page->selectedFormat());
        QCOMPARE(page->outputFormat(), QStringLiteral("MOV"));
    }

    void aLengthLearntLateStillBecomesTheRange() {
        VideoEditorServices s = services();
        // A length of 0 at load; setDuration on the last controller made must update both the
        // length and the trim end.
        s.createVideoController = ScriptedVideoController::factory(0);
        VideoEditorPage* page = open(s);
        QCOMPARE(page->videoDurationMs(), qint64(0));
        ScriptedVideoController::made().last()->setDuration(2500);
        QCOMPARE(page->videoDurationMs(), qint64(2500));
        QCOMPARE(page->trimEndMs(), qint64(2500));
        QCOMPARE(page->trimStartMs(), qint64(0));
    }

    void aMissingFileIsSaidWithAWayBack() {
        const QString gone = m_dir->filePath(QStringLiteral("gone.mp4"));
        // Built directly rather than through open(), which would wait for an initialization that
        // never comes.
        auto* page = new VideoEditorPage(gone, false, onClose(), onRegister(), services());
        m_host->setPage(page);
        // Said as for a file the player cannot open.
        QTRY_VERIFY(m_host->currentSnackBar());
        QCOMPARE(snackText(), QStringLiteral("Error loading video: Exception: No file at ") + gone);
        QVERIFY(!page->isVideoInitialized());
        QVERIFY(!page->videoController());
        QVERIFY(!page->preview());
        QCOMPARE(page->loadFailure(), std::optional<QString>(QStringLiteral("This video can't be opened.")));
        // The host can still leave through the back handler.
        TestTasks::waitFor(m_handler());
        QCOMPARE(m_closes.size(), 1);
        QVERIFY(!m_closes.first());
    }

    void aPlayerThatFailsShowsTheError() {
        VideoEditorServices s = services();
        // The scripted player fails with the given message, which ends up in the snack after
        // "Exception: ".
        s.createVideoController = ScriptedVideoController::factory(4000, QStringLiteral("no decoder"));
        auto* page = new VideoEditorPage(m_input, false, onClose(), onRegister(), s);
        m_host->setPage(page);
        QTRY_VERIFY(m_host->currentSnackBar());
        QCOMPARE(snackText(), QStringLiteral("Error loading video: Exception: no decoder"));
        QVERIFY(!page->isVideoInitialized());
        // Said plainly where the progress stood, with the way back.
        QCOMPARE(page->loadFailure(), std::optional<QString>(QStringLiteral("This video can't be opened.")));
        // The back button shown in place of the preview, which closes without a path.
        auto* back = page->findChild<NeoContainer*>(QStringLiteral("loadFailureBack"));
        QVERIFY(back && back->isVisible());
        UiTestKit::click(back);
        QTRY_COMPARE(m_closes.size(), 1);
        QVERIFY(!m_closes.first());
    }

    // Sound alone under a video's name (an Opus-only .webm, read by this machine's ffmpeg)
    // is said plainly; no player is started on it. A real video still opens.
    void anAudioOnlyFileIsSaidPlainly_data() {
        QTest::addColumn<bool>("withVideo");
        QTest::newRow("opus-only webm") << false;
        QTest::newRow("vp9 webm with sound") << true;
    }
    void anAudioOnlyFileIsSaidPlainly() {
        QFETCH(bool, withVideo);
        const QString path = m_dir->filePath(QStringLiteral("voice.webm"));
        if (withVideo) {
            // Real files from the ffmpeg tool, read through a real FFmpegSessionManager instead of
            // the fake runner, hence the 10-second waits.
            QVERIFY(!MediaFixtures::makeVideo(path, 1.0, 160, 120, true).isEmpty());
        } else {
            QVERIFY(MediaFixtures::run("ffmpeg", {"-y", "-v", "error", "-f", "lavfi", "-i",
                                                  "sine=frequency=440:duration=1", "-c:a", "libopus", path}));
        }
        FFmpegSessionManager ffmpeg;
        VideoEditorServices s = services();
        s.ffmpeg = &ffmpeg;
        // Counting the controllers made beforehand proves the audio-only file starts no player.
        const qsizetype playersBefore = ScriptedVideoController::made().size();
        auto* page = new VideoEditorPage(path, false, onClose(), onRegister(), s);
        m_host->setPage(page);
        if (withVideo) {
            QTRY_VERIFY_WITH_TIMEOUT(page->isVideoInitialized(), 10000);
            QVERIFY(!m_host->currentSnackBar());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_host->currentSnackBar(), 10000);
        QCOMPARE(snackText(),
                 QStringLiteral("This file holds only audio, so it cannot be edited as a video."));
        QVERIFY(!page->isVideoInitialized());
        QCOMPARE(page->loadFailure(), std::optional<QString>(QStringLiteral(
                                          "This file holds only audio, so it cannot be edited as a video.")));
        QVERIFY(!page->videoController());
        QCOMPARE(ScriptedVideoController::made().size(), playersBefore);
        // The host can still leave through the back handler.
        TestTasks::waitFor(m_handler());
        QCOMPARE(m_closes.size(), 1);
    }

    void previewRectangle_data() {
        QTest::addColumn<QSizeF>("space");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QSizeF>("fitted");
        // fittedSize is expected to give the largest rectangle of the ratio inside the space:
        // 800×300 at 16:9 is held by the height, 300 × 16/9 ≈ 533.3 wide; 400×300 is held by the
        // width, 400 × 9/16 = 225 high; 288 × 9/16 = 162 for the portrait row.
        QTest::newRow("wide band, 16:9") << QSizeF(800, 300) << 16.0 / 9 << QSizeF(300 * 16.0 / 9, 300);
        QTest::newRow("narrow band, 16:9") << QSizeF(400, 300) << 16.0 / 9 << QSizeF(400, 225);
        QTest::newRow("portrait video") << QSizeF(640, 288) << 9.0 / 16 << QSizeF(162, 288);
        QTest::newRow("exact fit") << QSizeF(400, 300) << 4.0 / 3 << QSizeF(400, 300);
        QTest::newRow("square in tall") << QSizeF(200, 500) << 1.0 << QSizeF(200, 200);
    }
    void previewRectangle() {
        QFETCH(QSizeF, space);
        QFETCH(double, ratio);
        QFETCH(QSizeF, fitted);
        const QSizeF got = VideoEditorPreview::fittedSize(space, ratio);
        // The expected sizes are fractional, so they are compared within 1e-6 rather than exactly.
        QVERIFY2(qAbs(got.width() - fitted.width()) < 1e-6 && qAbs(got.height() - fitted.height()) < 1e-6,
                 qPrintable(QStringLiteral("%1x%2").arg(got.width()).arg(got.height())));
    }

    void thePageStoresThePreviewSize() {
        VideoEditorPage* page = open();
        QTRY_VERIFY(page->previewSize().has_value());
        const QSizeF size = *page->previewSize();
        // The stored size must keep the 16:9 shape within 0.01, and the preview's video rectangle
        // must be that size rounded.
        QVERIFY(qAbs(size.width() / size.height() - 16.0 / 9) < 0.01);
        QCOMPARE(page->preview()->videoRect().size(), QSize(qRound(size.width()), qRound(size.height())));
    }

    void playbackStopsAtTheRangeEnd() {
        VideoEditorPage* page = open();
        ScriptedVideoController* player = ScriptedVideoController::made().last();
        // With the range at 1000–2500 ms, reaching 2500 must pause once and seek back to 1000
        // without playing again.
        page->setTrimRange(1000, 2500);
        page->togglePlayback();
        QCOMPARE(player->plays, 1);
        player->advanceTo(1800);
        QCOMPARE(page->currentPositionMs(), qint64(1800));
        QCOMPARE(player->pauses, 0);
        player->advanceTo(2500);
        // One pause, one seek back to the range start, and no resume.
        QCOMPARE(player->pauses, 1);
        QCOMPARE(player->seeks, QList<qint64>{1000});
        QVERIFY(!player->isPlaying());
        QCOMPARE(player->plays, 1);
        QCOMPARE(page->currentPositionMs(), qint64(1000));
        // Paused beyond the end: nothing happens.
        player->advanceTo(3000);
        QCOMPARE(player->pauses, 1);
        QCOMPARE(player->seeks.size(), 1);
        QCOMPARE(page->currentPositionMs(), qint64(3000));
        // The play symbol fades while playing and returns when paused.
        player->advanceTo(1200);
        page->togglePlayback();
        QTRY_COMPARE(page->preview()->playSymbolOpacity(), 0.0);
        page->togglePlayback();
        QTRY_COMPARE(page->preview()->playSymbolOpacity(), 1.0);
    }

    // The trim card: the shared track and fine-tune row on the page's range. A drag pulls the
    // playhead into the new range and seeks the player there; a fine-tune step moves neither.
    void theTrimCardDragsAndFineTunes() {
        // The override clock makes the drag's time-based dropping of updates predictable; the
        // scope guard restores the real clock even when a check fails and returns early.
        qint64 nowMs = 1'000'000;
        Clock::setOverride([&nowMs] { return QDateTime::fromMSecsSinceEpoch(nowMs); });
        const auto restore = qScopeGuard([] { Clock::setOverride({}); });
        VideoEditorPage* page = open();
        ScriptedVideoController* player = ScriptedVideoController::made().last();
        TrimTrackView* track = page->trimTrack();
        QVERIFY(track && track->isVisible());
        QCOMPARE(track->durationMs(), qint64(4000));
        QCOMPARE(track->endMs(), qint64(4000));
        auto* pill = page->findChild<QLabel*>(QStringLiteral("trimSelectionPill"));
        QCOMPARE(pill->text(), QStringLiteral("00:04.00"));
        player->advanceTo(500);
        const double width = track->width();

        // The start handle to 40 %: 1600 ms; the playhead (500) comes along, the player seeks.
        track->beginDrag(0);
        track->updateDrag(width * 0.4);
        QCOMPARE(page->trimStartMs(), qint64(1600));
        QCOMPARE(page->currentPositionMs(), qint64(1600));
        QCOMPARE(player->seeks, QList<qint64>{1600});
        QCOMPARE(track->positionMs(), qint64(1600));
        // An update 10 ms later is dropped; 16 ms later it is applied, and it stops 500 before the end.
        nowMs += 10;
        track->updateDrag(width);
        QCOMPARE(page->trimStartMs(), qint64(1600));
        nowMs += 16;
        track->updateDrag(width);
        // Dragging to the full width would give 4000, but the start is held 500 ms before the end,
        // at 3500, so the pill then shows a 500 ms selection.
        QCOMPARE(page->trimStartMs(), qint64(3500));
        QCOMPARE(player->seeks.last(), qint64(3500));
        track->endDrag();
        QCOMPARE(pill->text(), QStringLiteral("00:00.50"));

        // The end handle back to 3.2 s is held 500 ms after the start.
        nowMs += 16;
        // A start at 3500 keeps the end at 4000 even when dragged to 3200.
        track->beginDrag(width);
        track->updateDrag(width * 0.8);
        QCOMPARE(page->trimEndMs(), qint64(4000));
        track->endDrag();
        page->setTrimRange(1000, 3000);

        // Fine-tune: Start + is 100 ms, End - is 100 ms; neither seeks nor moves the playhead.
        const qsizetype seeks = player->seeks.size();
        const qint64 position = page->currentPositionMs();
        UiTestKit::click(page->fineTuneRow()->startPlus());
        UiTestKit::click(page->fineTuneRow()->endMinus());
        QCOMPARE(page->trimStartMs(), qint64(1100));
        QCOMPARE(page->trimEndMs(), qint64(2900));
        QCOMPARE(player->seeks.size(), seeks);
        QCOMPARE(page->currentPositionMs(), position);
        QCOMPARE(track->startMs(), qint64(1100));
        // The selection is now 1100 to 2900 ms, so 1800 ms.
        QCOMPARE(pill->text(), QStringLiteral("00:01.80"));
        // End + stops at the length; Start - at 0.
        for (int i = 0; i < 20; ++i) {
            page->stepTrim(TrimThumb::end, 100);
            page->stepTrim(TrimThumb::start, -100);
        }
        QCOMPARE(page->trimStartMs(), qint64(0));
        QCOMPARE(page->trimEndMs(), qint64(4000));
    }

    void removeAudioSetsThePreviewVolume() {
        VideoEditorPage* page = open();
        ScriptedVideoController* player = ScriptedVideoController::made().last();
        auto* toggle = page->findChild<EditorSwitch*>(QStringLiteral("removeAudioSwitch"));
        QVERIFY(toggle);
        // A click and then Space on the focused switch each toggle it, and each toggle sets the
        // preview volume to 0 or back to 1.
        UiTestKit::click(toggle);
        QVERIFY(page->removeAudioTrack());
        QCOMPARE(player->volumes, QList<double>{0.0});
        QTest::keyClick(toggle, Qt::Key_Space);
        QVERIFY(!page->removeAudioTrack());
        QCOMPARE(player->volumes, (QList<double>{0.0, 1.0}));
    }

    void compressionLabelFollowsTheSlider() {
        VideoEditorPage* page = open();
        QCOMPARE(page->compressionLabel(), QStringLiteral("Off"));
        // A level of 0.001 still reads "Off" while 0.004 reads "0%": tiny levels count as off.
        page->setCompressionLevel(0.001);
        QCOMPARE(page->compressionLabel(), QStringLiteral("Off"));
        page->setCompressionLevel(0.004);
        QCOMPARE(page->compressionLabel(), QStringLiteral("0%"));
        auto* slider = page->findChild<EditorSlider*>(QStringLiteral("compressionSlider"));
        // End moves the slider to its maximum, 1.0; a level of 7 is clamped to 1.0.
        QTest::keyClick(slider, Qt::Key_End);
        QCOMPARE(page->compressionLevel(), 1.0);
        QCOMPARE(page->compressionLabel(), QStringLiteral("100%"));
        page->setCompressionLevel(7);
        QCOMPARE(page->compressionLevel(), 1.0);
    }

    // --- the export ---

    void aSuccessfulExportClosesWithThePath() {
        VideoEditorPage* page = open();
        // Range 500–1700 ms becomes "-ss 0:00:00.500 -t 0:00:01.200", the start and the length.
        page->setTrimRange(500, 1700);
        page->tapFormat(QStringLiteral("WEBM"));
        page->setCompressionLevel(0.5);
        m_runner->enqueue({.returnCode = 0, .outputBytes = QByteArray("webm")});
        const QString expected = m_dir->filePath(QStringLiteral("docs/edited_1718000000000.webm"));
        // The probe is set for the staging path, where the run writes before the file is moved to
        // its name.
        probeOutput(page, expected);
        // With review available, one successful export makes one review request.
        m_review->available = true;
        QSignalSpy finished(page, &VideoEditorPage::exportFinished);
        spawn(page->exportVideo());
        // The second call must start no second run: only one runner call is recorded.
        spawn(page->exportVideo());  // a second press starts nothing
        QTRY_COMPARE(m_closes.size(), 1);
        QCOMPARE(m_runner->calls().size(), 1);
        const QStringList arguments = m_runner->calls().first();
        QCOMPARE(arguments.mid(0, 6),
                 (QStringList{"-ss", "0:00:00.500", "-t", "0:00:01.200", "-i", m_input}));
        QVERIFY(arguments.contains(QStringLiteral("37")));
        QCOMPARE(arguments.last(), FFmpegStagedOutput::stagingPathFor(expected));  // proven, then renamed
        QCOMPARE(m_closes.first(), std::optional<QString>(expected));
        QCOMPARE(m_review->requests, 1);
        QCOMPARE(snackText(), QStringLiteral("Video saved to: ") + expected);
        QVERIFY(QFileInfo::exists(expected));
    }

    void runOutcomes_data() {
        QTest::addColumn<std::optional<int>>("code");
        QTest::addColumn<bool>("writeOutput");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<QString>("logs");
        const QString said = QStringLiteral("encoder said no");
        QTest::newRow("rc 1") << std::optional<int>(1) << true
                              << "Error exporting video: Exception: FFmpeg failed with code: 1" << said;
        QTest::newRow("rc 1, its own error line")
            << std::optional<int>(1) << true
            << "Error exporting video: Exception: FFmpeg failed with code: 1: Invalid argument for -crf"
            << "Input #0, mov\nInvalid argument for -crf\nConversion failed!";
        QTest::newRow("rc 1, full disk")
            << std::optional<int>(1) << true
            << "Error exporting video: Exception: FFmpeg failed with code: 1: No "
               "space left on device"
            << "av_interleaved_write_frame(): No space left on device";
        QTest::newRow("no code") << std::optional<int>() << false
                                 << "Error exporting video: Exception: FFmpeg failed with code: null" << said;
        QTest::newRow("rc 0 but nothing written")
            << std::optional<int>(0) << false << "Error exporting video: Exception: The output is empty"
            << said;
        // ffmpeg 5.1 exits 0 after it failed to write the end of a file on a full disk.
        QTest::newRow("rc 0 after a trailer error")
            << std::optional<int>(0) << true << "Error exporting video: Exception: No space left on device"
            << "[mov @ 0x1] Error writing trailer of edited.mov: No space left on device";
        // ffmpeg exits 255 when something else stops it with SIGTERM: only the page's own stop
        // is a cancel.
        QTest::newRow("rc 255 from outside")
            << std::optional<int>(255) << true
            << "Error exporting video: Exception: FFmpeg failed with code: 255"
            << "Exiting normally, received signal 15.";
    }
    void runOutcomes() {
        QFETCH(std::optional<int>, code);
        QFETCH(bool, writeOutput);
        QFETCH(QString, snack);
        QFETCH(QString, logs);
        VideoEditorPage* page = open();
        const QString output = m_dir->filePath(QStringLiteral("docs/edited_1718000000000.mov"));
        std::optional<QByteArray> written;
        if (writeOutput) {
            // A staged file exists whenever writeOutput is set, so every row also checks that the
            // partial output is removed.
            written = QByteArray("partial");  // as a failing encoder leaves it
        }
        probeOutput(page, output);
        m_runner->enqueue({.returnCode = code, .logs = logs, .outputBytes = written});
        QSignalSpy finished(page, &VideoEditorPage::exportFinished);
        spawn(page->exportVideo());
        QTRY_COMPARE(finished.size(), 1);
        QTRY_VERIFY(m_host->currentSnackBar());
        QCOMPARE(snackText(), snack);
        QVERIFY(m_closes.isEmpty());
        QVERIFY(!QFileInfo::exists(output));
        // Nothing half-made stays beside the output either.
        QCOMPARE(QDir(m_dir->filePath(QStringLiteral("docs"))).entryList(QDir::Files), QStringList());
        QVERIFY(!page->isExporting());
        QVERIFY(!page->exportSession());
    }

    // The host takes the proven file (the record points at it) and then fails, say on its list
    // reload: the file is the record's now and stays; the failure is reported.
    void aFailureAfterTheHostTookTheFileKeepsIt() {
        VideoEditorPage* page = open();
        m_runner->enqueue({.returnCode = 0, .outputBytes = QByteArray("mov")});
        const QString expected = m_dir->filePath(QStringLiteral("docs/edited_1718000000000.mov"));
        probeOutput(page, expected);
        // onClose will record the path and then throw, after the host took the file.
        m_closeFailure = QStringLiteral("database is locked");
        QSignalSpy finished(page, &VideoEditorPage::exportFinished);
        spawn(page->exportVideo());
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(m_closes, QList<std::optional<QString>>{expected});
        // Saved, and then the host's failure.
        QCOMPARE(snackText(), QStringLiteral("Video saved to: ") + expected);
        // The saved snack is hidden so the next, the host's failure, can show.
        m_host->hideCurrentSnackBar();
        QTRY_COMPARE(snackText(), QStringLiteral("Error exporting video: Exception: database is locked"));
        QFile kept(expected);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("mov"));
        QVERIFY(!page->isExporting());
        QVERIFY(!page->exportSession());
    }

    // Exports begun in the same millisecond (two windows of the app) and files already under
    // the name, or made under it while the run goes on: every run ends with a whole file of its
    // own under the next free "edited_<ms>" name, and a file that was there stays as it was.
    void exportsOfOneMillisecondKeepTheirOwnFiles_data() {
        QTest::addColumn<QStringList>("before");  // files in the documents folder at the start
        QTest::addColumn<QStringList>("during");  // files made there while the runs go on
        QTest::addColumn<int>("runs");
        QTest::addColumn<QStringList>("expected");  // the outputs, in the order the runs began
        const QString at = QStringLiteral("edited_%1.mov");
        QTest::newRow("two at once") << QStringList{} << QStringList{} << 2
                                     << QStringList{at.arg(kNow), at.arg(kNow + 1)};
        QTest::newRow("three at once") << QStringList{} << QStringList{} << 3
                                       << QStringList{at.arg(kNow), at.arg(kNow + 1), at.arg(kNow + 2)};
        QTest::newRow("a file there")
            << QStringList{at.arg(kNow)} << QStringList{} << 1 << QStringList{at.arg(kNow + 1)};
        QTest::newRow("a file there, two at once")
            << QStringList{at.arg(kNow), at.arg(kNow + 1)} << QStringList{} << 2
            << QStringList{at.arg(kNow + 2), at.arg(kNow + 3)};
        QTest::newRow("a file made during the run")
            << QStringList{} << QStringList{at.arg(kNow)} << 1 << QStringList{at.arg(kNow + 1)};
        QTest::newRow("files made during two runs")
            << QStringList{} << QStringList{at.arg(kNow), at.arg(kNow + 1)} << 2
            << QStringList{at.arg(kNow + 2), at.arg(kNow + 3)};
    }
    void exportsOfOneMillisecondKeepTheirOwnFiles() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, during);
        QFETCH(int, runs);
        QFETCH(QStringList, expected);
        const QDir docs(m_dir->filePath(QStringLiteral("docs")));
        QVERIFY(docs.mkpath(QStringLiteral(".")));
        // Writes a marker into each named file, so files not made by an export can be told apart
        // and checked afterwards.
        const auto writeOthers = [&docs](const QStringList& names) {
            for (const QString& name : names) {
                QFile file(docs.filePath(name));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("another export's file");
            }
        };
        writeOthers(before);
        // Each page in a window of its own, all with one clock.
        std::vector<std::unique_ptr<ViewHarness>> windows;
        QList<VideoEditorPage*> pages;
        QList<std::optional<QString>> closes;
        for (int i = 0; i < runs; ++i) {
            windows.push_back(ViewHarness::shown(QSize(900, 720)));
            // Each page records its closes into the local list rather than m_closes.
            auto* page = new VideoEditorPage(
                m_input, false,
                [&closes](std::optional<EditorOutput> output) -> QCoro::Task<> {
                    closes.append(outputPathOf(output));
                    co_return;
                },
                onRegister(), services());
            windows.back()->host->setPage(page);
            QTRY_VERIFY(page->isVideoInitialized());
            pages << page;
        }
        QStringList stagings;
        for (int i = 0; i < runs; ++i) {
            // Every run is held until released, so all of them are in flight together; each page's
            // staging path is read from the last argument of its runner call.
            m_runner->enqueue({.returnCode = 0,
                               .outputBytes = QByteArray("export ") + QByteArray::number(i),
                               .holdUntilReleased = true});
            spawn(pages.at(i)->exportVideo());
            QTRY_COMPARE(m_runner->calls().size(), i + 1);
            stagings << m_runner->calls().last().last();
            m_runner->setProbe(stagings.last(),
                               videoProbe(pages.at(i)->trimEndMs() - pages.at(i)->trimStartMs()));
        }
        // No two runs write one file.
        QCOMPARE(QSet<QString>(stagings.begin(), stagings.end()).size(), runs);
        // Written after every staging exists but before any run ends, so these names are only
        // found taken at commit time.
        writeOthers(during);
        // Released in id order once all are running.
        QList<FFmpegSessionId> running = m_runner->runningIds();
        std::sort(running.begin(), running.end());
        for (const FFmpegSessionId id : running) {
            m_runner->release(id);
        }
        QTRY_COMPARE(closes.size(), runs);
        QStringList closed;
        for (const std::optional<QString>& path : closes) {
            QVERIFY(path);
            closed << *path;
        }
        // Each run's whole file under a name of its own (which run ends first and moves on to
        // which name is up to the order of their commits).
        QStringList wanted;
        QList<QByteArray> written;
        QList<QByteArray> made;
        for (int i = 0; i < runs; ++i) {
            const QString output = docs.filePath(expected.at(i));
            wanted << output;
            QFile file(output);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(output));
            written << file.readAll();
            made << QByteArray("export ") + QByteArray::number(i);
        }
        // Sorted on both sides, since which run lands under which name follows the order of the
        // commits.
        std::sort(written.begin(), written.end());
        QCOMPARE(written, made);
        closed.sort();
        wanted.sort();
        QCOMPARE(closed, wanted);
        // The files made by nobody's export keep their content, so no run wrote over them.
        for (const QString& name : before + during) {
            QFile file(docs.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("another export's file"));
        }
        // The outputs and the others' files alone: no work file is left behind.
        QStringList names = before + during + expected;
        names.sort();
        QCOMPARE(docs.entryList(QDir::Files, QDir::Name), names);
    }

    void aStopWhileRunningLeavesTheEditor() {
        VideoEditorPage* page = open();
        m_runner->enqueue({.returnCode = 0, .holdUntilReleased = true});
        QSignalSpy finished(page, &VideoEditorPage::exportFinished);
        spawn(page->exportVideo());
        QTRY_VERIFY(page->exportSession());
        // The host asks to leave: the leave variant opens; a second request shows nothing more.
        spawn(m_handler());
        QTRY_VERIFY(page->isStopDialogOpen());
        QCOMPARE(dialogTitle(), QStringLiteral("Stop export and leave?"));
        spawn(m_handler());
        QCOMPARE(m_host->routes().size(), 1);
        pressDialogButton(QStringLiteral("stopExportConfirm"));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(m_runner->cancelledIds().size(), 1);
        QTRY_COMPARE(m_closes.size(), 1);
        QVERIFY(!m_closes.first());
    }

    void backAndStopTable() {
        VideoEditorPage* page = open();
        // The close replaces the host's page, which may destroy this one; the QPointer lets the
        // last check tell.
        const QPointer<VideoEditorPage> guard(page);
        // Exporting: the stay variant from the stop button; keeping changes nothing.
        m_runner->enqueue({.returnCode = 0, .outputBytes = QByteArray("x"), .holdUntilReleased = true});
        spawn(page->exportVideo());
        QTRY_VERIFY(page->exportSession());
        QCOMPARE(buttonText(page, "editorLeftButton"), QStringLiteral("Stop Export"));
        QCOMPARE(buttonText(page, "editorExportButton"), QStringLiteral("Exporting..."));
        UiTestKit::click(page->actionBar()->findChild<NeoContainer*>(QStringLiteral("editorLeftButton")));
        QTRY_VERIFY(page->isStopDialogOpen());
        QCOMPARE(dialogTitle(), QStringLiteral("Stop export?"));
        // Neither the barrier nor Escape answers it; Keep from the keyboard does.
        OverlayRoute* route = m_host->topRoute();
        // A click on the barrier at (2, 2) and Escape must not dismiss; the 250 ms wait gives any
        // dismissal time to happen.
        QTest::mouseClick(route, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QTest::keyClick(route, Qt::Key_Escape);
        QTest::qWait(250);
        QVERIFY(page->isStopDialogOpen());
        QCOMPARE(m_host->routes().size(), 1);
        auto* keep = route->findChild<QWidget*>(QStringLiteral("stopExportCancel"));
        // Keep must accept tab focus so that Return can reach it from the keyboard.
        QVERIFY(keep && (keep->focusPolicy() & Qt::TabFocus));
        QTest::keyClick(keep, Qt::Key_Return);
        QTRY_VERIFY(!page->isStopDialogOpen());
        QVERIFY(page->isExporting());
        QVERIFY(m_runner->cancelledIds().isEmpty());
        // Success with the leave dialog open: the dialog goes and the page closes with the path.
        const FFmpegSessionId id = page->exportSession()->id();
        const QString expected = m_dir->filePath(QStringLiteral("docs/edited_1718000000000.mov"));
        probeOutput(page, expected);
        // The leave dialog is open when the run is released; success must remove it and close with
        // the path.
        spawn(m_handler());
        QTRY_VERIFY(page->isStopDialogOpen());
        m_runner->release(id);
        QTRY_COMPARE(m_closes.size(), 1);
        QCOMPARE(m_closes.first(), std::optional<QString>(expected));
        QTRY_VERIFY(m_host->routes().isEmpty());
        // The closed page may be gone by now.
        QVERIFY(!guard || !guard->isStopDialogOpen());
    }

    void aStopWhileRunningStaysOnThePage() {
        VideoEditorPage* page = open();
        m_runner->enqueue({.returnCode = 0, .holdUntilReleased = true});
        spawn(page->exportVideo());
        QTRY_VERIFY(page->exportSession());
        spawn(askToStop(page, false));
        QTRY_VERIFY(page->isStopDialogOpen());
        pressDialogButton(QStringLiteral("stopExportConfirm"));
        QTRY_VERIFY(!page->isExporting());
        QCOMPARE(m_runner->cancelledIds().size(), 1);
        QCOMPARE(snackText(), QStringLiteral("Video export canceled."));
        QVERIFY(m_closes.isEmpty());
        // Idle again: back closes at once without a path.
        TestTasks::waitFor(m_handler());
        QCOMPARE(m_closes.size(), 1);
        QVERIFY(!m_closes.first());
    }

    void theStoppingLookAndNoSecondDialog() {
        // SlowWatermarkPage holds the export while the overlay renders, before any ffmpeg session
        // exists.
        auto* page = openSlow();
        spawn(page->exportVideo());
        QTRY_VERIFY(page->rendering);
        // Stop confirmed while the overlay renders: stopping look, no second dialog or cancel.
        spawn(askToStop(page, false));
        QTRY_VERIFY(page->isStopDialogOpen());
        pressDialogButton(QStringLiteral("stopExportConfirm"));
        QTRY_VERIFY(page->isCancelling());
        // The stop came before a session existed, so it is recorded as cancelBeforeSession and
        // taken at the next checkpoint.
        QVERIFY(page->cancelBeforeSession());
        QCOMPARE(buttonText(page, "editorLeftButton"), QStringLiteral("Stopping..."));
        QCOMPARE(buttonText(page, "editorExportButton"), QStringLiteral("Stopping..."));
        // While stopping, a further request returns false at once; the back handler then neither
        // opens a route nor closes the page.
        QCOMPARE(TestTasks::waitFor(page->showCancelExportDialog(true)), false);
        TestTasks::waitFor(m_handler());
        QVERIFY(m_host->routes().isEmpty());
        QVERIFY(m_closes.isEmpty());
        // The checkpoint: FFmpeg never starts, the overlay image is deleted.
        QSignalSpy finished(page, &VideoEditorPage::exportFinished);
        // Releasing the render reaches the checkpoint: the export ends, the runner is never called
        // and the overlay file is removed.
        page->release();
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(m_runner->calls().isEmpty());
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("docs/watermark_1.png"))));
        QCOMPARE(snackText(), QStringLiteral("Video export canceled."));
    }

    void theWatermarkOverlayScalesByWidth() {
        // A 1920×1080 player, so the overlay scale is 1920 divided by the preview's width.
        auto* page = openSlow(QSize(1920, 1080));
        QTRY_VERIFY(page->previewSize().has_value());
        // The run exits with code 1: the export fails, but the recorded arguments still show the
        // filter.
        m_runner->enqueue({.returnCode = 1});
        QSignalSpy finished(page, &VideoEditorPage::exportFinished);
        spawn(page->exportVideo());
        QTRY_VERIFY(page->rendering);
        page->release();
        QTRY_COMPARE(finished.size(), 1);
        const double scale = 1920 / page->previewSize()->width();
        QCOMPARE(page->renderScale, scale);
        const QStringList arguments = m_runner->calls().first();
        const QString filter = arguments.at(arguments.indexOf(QStringLiteral("-filter_complex")) + 1);
        // The overlay's x and y are the page's position times the scale, rounded; clip keeps the
        // image inside the frame.
        QCOMPARE(filter, QStringLiteral("[1:v]format=rgba[wm];[0:v][wm]overlay=x='clip(%1,0,max(0,W-w))':"
                                        "y='clip(%2,0,max(0,H-h))':format=auto,format=yuv420p[vout]")
                             .arg(std::lround(20 * scale))
                             .arg(std::lround(30.5 * scale)));
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("docs/watermark_1.png"))));
    }

    void aDeferredStartIsCancelledWhenItsHandleArrives() {
        Gate gate;
        bool asked = false;
        VideoEditorServices s = services();
        // startSession is replaced so the start waits on the gate; asked becomes true when the
        // page asks for a session.
        s.startSession = [this, &gate, &asked](QStringList arguments) {
            asked = true;
            return deferredStart(m_runner, &gate, arguments);
        };
        VideoEditorPage* page = open(s);
        m_runner->enqueue({.returnCode = 0, .holdUntilReleased = true});
        QSignalSpy finished(page, &VideoEditorPage::exportFinished);
        spawn(page->exportVideo());
        // The input is read first; the stop then comes while the start is on its way.
        QTRY_VERIFY(asked);
        spawn(askToStop(page, false));
        QTRY_VERIFY(page->isStopDialogOpen());
        pressDialogButton(QStringLiteral("stopExportConfirm"));
        // The stop lands while the start is pending: no runner call yet, so the cancel is kept for
        // when the session arrives.
        QTRY_VERIFY(page->cancelBeforeSession());
        QVERIFY(m_runner->calls().isEmpty());
        // The session now starts and is cancelled at once, and the pending cancel is cleared.
        gate.open();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(m_runner->calls().size(), 1);
        QCOMPARE(m_runner->cancelledIds().size(), 1);
        QVERIFY(!page->cancelBeforeSession());
        QCOMPARE(snackText(), QStringLiteral("Video export canceled."));
    }

    void closingThePageNeverStopsTheExport() {
        VideoEditorPage* page = open();
        m_runner->enqueue({.returnCode = 0, .outputBytes = QByteArray("x"), .holdUntilReleased = true});
        spawn(page->exportVideo());
        QTRY_VERIFY(page->exportSession());
        const FFmpegSessionId id = page->exportSession()->id();
        probeOutput(page, m_dir->filePath(QStringLiteral("docs/edited_1718000000000.mov")));
        // Replacing the page destroys it; its controller goes and its handler is unset, yet the
        // running export must not be cancelled.
        m_host->setPage(new QWidget());  // the host drops the page (a tab change around the guard)
        QTRY_VERIFY(ScriptedVideoController::made().isEmpty());
        QVERIFY(!m_handler);
        QVERIFY(m_runner->cancelledIds().isEmpty());
        m_runner->release(id);
        // The finished file stays in the documents folder (once it and its folder are flushed, on a
        // worker thread); nobody is told.
        QTRY_VERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("docs/edited_1718000000000.mov"))));
        // A short wait so a close call, if any, would arrive before m_closes is checked.
        QTest::qWait(20);
        QVERIFY(m_closes.isEmpty());
    }

private:
    static QCoro::Task<std::shared_ptr<FFmpegSession>> deferredStart(std::shared_ptr<FakeFFmpegRunner> runner,
                                                                     Gate* gate, QStringList arguments) {
        // Returns the runner's session only after the gate opens, keeping the start pending until
        // then.
        co_await nextEmission(gate, &Gate::opened);
        co_return runner->start(arguments);
    }
    VideoEditorServices services(QSize videoSize = QSize()) {
        VideoEditorServices s;
        s.ffmpeg = m_runner.get();
        // Each controller reports 4000 ms; a non-empty videoSize also sets the frame size on the
        // scripted controller.
        s.createVideoController = [videoSize](const QString& path) {
            auto made = ScriptedVideoController::factory(4000)(path);
            if (!videoSize.isEmpty()) {
                static_cast<ScriptedVideoController*>(made.get())->setSize(videoSize);
            }
            return made;
        };
        s.review = m_review.get();
        const QString docs = m_dir->filePath(QStringLiteral("docs"));
        s.documentsFolder = [docs] { return docs; };
        s.currentTimeMs = [] { return kNow; };
        return s;
    }
    EditorCloseCallback onClose() {
        // The path goes into m_closes before any throw, so a host that failed after taking the
        // file still shows in the record.
        return [this](std::optional<EditorOutput> output) -> QCoro::Task<> {
            m_closes.append(outputPathOf(output));
            if (m_closeFailure) {
                // The host stored the record's new path, then failed: it stays on the editor.
                throw AppException(*m_closeFailure);
            }
            // A successful close puts an empty widget in the page's place, as leaving the editor
            // would.
            m_host->setPage(new QWidget());
            co_return;
        };
    }
    EditorBackHandlerRegistration onRegister() {
        return [this](EditorBackHandler handler) { m_handler = std::move(handler); };
    }
    // Wraps QTRY_VERIFY in a lambda because on failure it returns from the enclosing function,
    // which here returns a pointer; the events processed afterwards let the page finish settling.
    VideoEditorPage* open(std::optional<VideoEditorServices> given = std::nullopt) {
        auto* page = new VideoEditorPage(m_input, false, onClose(), onRegister(), given.value_or(services()));
        m_host->setPage(page);
        [&] { QTRY_VERIFY(page->isVideoInitialized()); }();
        QCoreApplication::processEvents();
        return page;
    }
    SlowWatermarkPage* openSlow(QSize videoSize = QSize()) {
        auto* page = new SlowWatermarkPage(m_input, false, onClose(), onRegister(), services(videoSize));
        m_host->setPage(page);
        [&] { QTRY_VERIFY(page->isVideoInitialized()); }();
        QCoreApplication::processEvents();
        return page;
    }
    // A probe with one video stream of the given length, as the page expects of a proven output.
    static MediaProbe videoProbe(qint64 durationMs) {
        MediaProbe probe;
        probe.durationMs = durationMs;
        MediaStreamInfo video;
        video.kind = MediaStreamKind::Video;
        probe.streams.append(video);
        return probe;
    }
    // What ffprobe reads of the export's staged output: a video as long as the kept range.
    void probeOutput(VideoEditorPage* page, const QString& output) {
        // The length is the kept range, trim end minus trim start, read from the page at this
        // call.
        m_runner->setProbe(FFmpegStagedOutput::stagingPathFor(output),
                           videoProbe(page->trimEndMs() - page->trimStartMs()));
    }
    static QStringList highlightedChips(VideoEditorPage* page) {
        QStringList keys;
        // The keys of every chip that shows as selected, in chip order.
        for (EditorFormatChip* chip : page->formatChips()) {
            if (chip->isSelected()) {
                keys << chip->key();
            }
        }
        return keys;
    }
    static void clickChip(VideoEditorPage* page, const QString& key) {
        // Clicks every chip whose key matches.
        for (EditorFormatChip* chip : page->formatChips()) {
            if (chip->key() == key) {
                UiTestKit::click(chip);
            }
        }
    }
    QString snackText() const { return m_harness->snackText(); }
    QString dialogTitle() const {
        OverlayRoute* route = m_host->topRoute();
        // Empty when no route is open or the top route has no title.
        auto* title = route ? route->findChild<QLabel*>(QStringLiteral("stopExportTitle")) : nullptr;
        return title ? title->text() : QString();
    }
    void pressDialogButton(const QString& name) {
        OverlayRoute* route = m_host->topRoute();
        QVERIFY(route);
        auto* button = route->findChild<NeoContainer*>(name);
        QVERIFY(button);
        UiTestKit::click(button);
    }
    static QString buttonText(VideoEditorPage* page, const char* name) {
        auto* button = page->actionBar()->findChild<NeoContainer*>(QString::fromLatin1(name));
        // Empty when the action bar lacks the named button or its label.
        auto* label = button ? button->findChild<QLabel*>(QStringLiteral("actionLabel")) : nullptr;
        return label ? label->text() : QString();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_input;
    std::shared_ptr<FakeFFmpegRunner> m_runner;
    std::shared_ptr<FakeReviewService> m_review;
    // One entry per close, with the output path or nothing for a close without an output.
    QList<std::optional<QString>> m_closes;
    // When set, onClose throws this message after recording the close.
    std::optional<QString> m_closeFailure;
    EditorBackHandler m_handler;
    std::unique_ptr<ViewHarness> m_harness;
    OverlayHost* m_host = nullptr;
};

QTEST_MAIN(TestVideoEditorPage)
#include "tst_video_editor_page.moc"
