/*
 * Drives the audio editor page through a view harness with a fake ffmpeg runner, fake players,
 * haptics and review service. It checks the trim range, the transport buttons, the format choice,
 * the export with its stop dialog, and load failures. init() writes a fresh 10000-byte input and
 * resets the services, and makePage() or makeScriptedPage() builds a page whose close callback
 * records into a shared Closed. Tests then act on the page or its scripted player and read back
 * the recorded seeks, plays, ffmpeg calls, snack text and files on disk. cleanup() drops the
 * harness and the clock override before the next test.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "features/editor/domain/audio_export_plan.h"
#include "features/editor/presentation/pages/audio_editor_page.h"
#include "features/editor/presentation/widgets/editor_controls.h"
#include "infrastructure/shared/theme/app_surfaces.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/circular_progress.h"
#include "infrastructure/shared/views/holdable_button.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/overlay_route.h"
#include "infrastructure/shared/views/paragraph_text.h"
#include "infrastructure/shared/views/toast_view.h"
#include "infrastructure/shared/views/trim_fine_tune_row.h"
#include "infrastructure/shared/views/trim_track_view.h"
#include "l10n/locale_controller.h"
#include "platform/core/app_exception.h"
#include "platform/core/clock.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/logging/logger.h"
#include "support/fake_ffmpeg_runner.h"
#include "support/fake_haptic_feedback.h"
#include "support/fake_media_players.h"
#include "support/fake_review_service.h"
#include "support/log_capture.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/wait_for_task.h"

namespace {
// A player that loads but never learns the length (like an ADTS .aac file).
class LengthlessPlayer : public AudioPreviewPlayer {
public:
    // Every call does nothing and durationMs() is 0. The page must get the length another way,
    // such as ffprobe in lengthFromFfprobeWhenThePlayerHasNone, or fail to load.
    QCoro::Task<> setFilePath(QString) override { co_return; }
    void play() override {}
    void pause() override {}
    void stop() override {}
    void seek(qint64) override {}
    bool isPlaying() const override { return false; }
    ProcessingState processingState() const override { return ProcessingState::Ready; }
    qint64 positionMs() const override { return 0; }
    qint64 bufferedPositionMs() const override { return 0; }
    qint64 durationMs() const override { return 0; }
};

// A player the test drives by hand: the length, the position and the playing state are set
// by the test, and every seek, play and pause is recorded.
class ScriptedAudioPlayer : public AudioPreviewPlayer {
public:
    QCoro::Task<> setFilePath(QString) override { co_return; }
    // A non-empty playFailure makes play() throw before any state changes, so plays stays 0 and
    // the page receives the exception.
    void play() override {
        if (!playFailure.isEmpty()) {
            throw AppException(playFailure);
        }
        ++plays;
        m_playing = true;
        Q_EMIT playerStateChanged();
    }
    void pause() override {
        ++pauses;
        m_playing = false;
        Q_EMIT playerStateChanged();
    }
    // stop() emits nothing and is not counted, unlike pause().
    void stop() override { m_playing = false; }
    // Each seek is recorded in order and also reported through positionChanged, so the page sees
    // the new position.
    void seek(qint64 positionMs) override {
        seeks.append(positionMs);
        m_position = positionMs;
        Q_EMIT positionChanged(positionMs);
    }
    bool isPlaying() const override { return m_playing; }
    ProcessingState processingState() const override { return ProcessingState::Ready; }
    qint64 positionMs() const override { return m_position; }
    // The buffered position equals the length, so the whole file counts as loaded.
    qint64 bufferedPositionMs() const override { return m_duration; }
    qint64 durationMs() const override { return m_duration; }

    // The player learned (another) length.
    void setDuration(qint64 durationMs) {
        // Emitting durationChanged is what lets the page pick up the new length. In
        // aLaterLengthResetsTheRangeEnd the end moves from 1500 to 90000.
        m_duration = durationMs;
        Q_EMIT durationChanged(durationMs);
    }
    // Playback broke after the file had loaded.
    void breakOff(const QString& error) {
        // The stopped state is emitted first and the failure after it, so listeners see playback
        // stopped before the error text.
        m_playing = false;
        Q_EMIT playerStateChanged();
        Q_EMIT playbackFailed(error);
    }
    // Playback moved on by itself.
    void advanceTo(qint64 positionMs) {
        // Nothing is added to seeks, so a test can tell the player's own movement apart from seeks
        // made by the page.
        m_position = positionMs;
        Q_EMIT positionChanged(positionMs);
    }

    QList<qint64> seeks;
    int plays = 0;
    int pauses = 0;
    QString playFailure;

private:
    // The 60 s default is the length makeScriptedPage relies on.
    qint64 m_duration = 60000;
    qint64 m_position = 0;
    bool m_playing = false;
};

// Shared between the test and the page's close callback through a shared_ptr, so it stays valid
// even after a page is deleted.
struct Closed {
    bool called = false;
    std::optional<QString> path;
    qint64 durationMs = 0;
};

// An absent output leaves path empty and durationMs 0. The tests read that as leaving without a
// result.
QCoro::Task<> recordClose(std::shared_ptr<Closed> closed, std::optional<EditorOutput> output) {
    closed->called = true;
    closed->path = outputPathOf(output);
    closed->durationMs = output ? output->durationMs : 0;
    co_return;
}
}  // namespace

class AudioEditorPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Set once for all tests: no console logging, zero-length animations, and English texts so
        // the compared strings match.
        Logger::setConsoleEnabled(false);
        Motion::setDurationScale(0.0);
        LocaleController::instance().setLocale(QStringLiteral("en"));
    }

    void init() {
        // The input is rewritten before each test, so a test that replaced or removed it does not
        // affect the next one.
        QVERIFY(m_dir.isValid());
        m_runner = std::make_unique<FakeFFmpegRunner>();
        m_review = std::make_unique<FakeReviewService>();
        m_harness = ViewHarness::shown(QSize(720, 900));
        m_host = m_harness->host;
        m_closed = std::make_shared<Closed>();
        m_services = AudioEditorServices();
        m_input = m_dir.path() + "/My song.m4a";
        QFile file(m_input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The 10000 'a' bytes let tests check later that the input was left as it was, or see that
        // it was replaced.
        file.write(QByteArray(10000, 'a'));
    }

    void cleanup() {
        // Resetting the harness takes the host and the page down with it. Clearing the clock
        // override keeps a fixed time from leaking into later tests.
        m_harness.reset();
        Clock::setOverride({});
    }

    void startsWithTheDetectedFormatAndTheWholeFile() {
        // With the default fake player the length is 2000 ms. At full range the AAC estimate for
        // the 10000-byte file is 10000 / 1024 ≈ 9.8 KB, shown with 0% change.
        AudioEditorPage* page = makePage();
        QTRY_VERIFY(page->isAudioInitialized());
        QCOMPARE(page->currentFormat(), QString("AAC"));
        QCOMPARE(page->trimEndMs(), 2000);
        QCOMPARE(page->trimTrack()->endMs(), 2000);
        QCOMPARE(page->estimateText(), QString("9.8 KB (0%)"));
        QCOMPARE(page->leftButtonText(), QString("Cancel"));
        QCOMPARE(page->exportButtonText(), QString("Export"));

        // Choosing a format other than the detected one stores it. Choosing AAC again clears the
        // choice, yet the AAC chip still shows as selected.
        page->selectFormat("WAV");
        QCOMPARE(page->selectedFormat().value_or(""), QString("WAV"));
        page->selectFormat("AAC");
        QVERIFY(!page->selectedFormat());
        auto* chip = page->findChild<EditorFormatChip*>("audioFormatAAC");
        QVERIFY(chip && chip->isSelected());

        // At compression 1 the estimate falls to 2.7 KB, about 72% below the 9.8 KB full size.
        page->setCompressionLevel(1);
        QCOMPARE(page->estimateText(), QString("2.7 KB (-72%)"));
    }

    void fineTuneStepsClampAtTheMinimumSpan() {
        AudioEditorPage* page = makePage();
        QTRY_VERIFY(page->isAudioInitialized());
        // Twenty 100 ms steps would reach 2000, but the start stops at 1500. That is 500 ms before
        // the 2000 ms end, the minimum span.
        for (int i = 0; i < 20; ++i) {
            page->stepTrim(TrimThumb::start, 100);
        }
        QCOMPARE(page->trimStartMs(), 1500);
        // The end already sits at the 2000 ms length, so a step up leaves it there.
        page->stepTrim(TrimThumb::end, 100);
        QCOMPARE(page->trimEndMs(), 2000);
        // Going through the fine-tune row's button is refused the same way, since it would leave a
        // 400 ms span.
        QTest::mouseClick(page->fineTuneRow()->endMinus(), Qt::LeftButton);
        QCOMPARE(page->trimEndMs(), 2000);  // already 500 ms after the start
        QCOMPARE(page->selectedDurationMs(), 500);
    }

    // The ten-second buttons stay inside the kept range; outside it they count from its start.
    void transportSeeksInsideTheRange_data() {
        // Row examples. From 16000 in 0..20000, forward is clamped to the end, 20000. From 8000 in
        // 3000..30000, back is clamped to the start, 3000. From 25000, past a 10000..20000 range,
        // back goes to the start. From 2000, before 10000..40000, forward counts from the start:
        // 10000 + 10000 = 20000.
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<QString>("button");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("forward 4 s before the end")
            << 0LL << 20000LL << 16000LL << "audioForward10" << 20000LL;
        QTest::newRow("forward inside") << 0LL << 30000LL << 5000LL << "audioForward10" << 15000LL;
        QTest::newRow("back inside") << 0LL << 30000LL << 15000LL << "audioBack10" << 5000LL;
        QTest::newRow("back below the start") << 3000LL << 30000LL << 8000LL << "audioBack10" << 3000LL;
        QTest::newRow("back after the range") << 10000LL << 20000LL << 25000LL << "audioBack10" << 10000LL;
        QTest::newRow("forward before the range")
            << 10000LL << 40000LL << 2000LL << "audioForward10" << 20000LL;
    }
    void transportSeeksInsideTheRange() {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(qint64, position);
        QFETCH(QString, button);
        QFETCH(qint64, expected);
        AudioEditorPage* page = makeScriptedPage();
        ScriptedAudioPlayer* player = scripted(page);
        page->setTrimRange(start, end);
        // advanceTo moves the position without a seek, so the button's seek is the only one
        // recorded.
        player->advanceTo(position);
        QCOMPARE(page->currentPositionMs(), position);
        UiTestKit::click(page->findChild<QWidget*>(button));
        // The default of -1 makes a missing seek fail the comparison instead of reading out of
        // range.
        QTRY_COMPARE(player->seeks.value(0, -1), expected);
        QCOMPARE(player->seeks.size(), 1);
    }

    // Play resumes inside the range and starts from its start anywhere else; pause pauses.
    void playStaysInsideTheRange_data() {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("expectedSeek");
        // At 8000, the range end, play restarts from 2000. Inside the range it seeks to where it
        // already is, 5000. Before the range it jumps to 2000.
        QTest::newRow("at the range end") << 8000LL << 2000LL;
        QTest::newRow("inside") << 5000LL << 5000LL;
        QTest::newRow("before the range") << 1000LL << 2000LL;
    }
    void playStaysInsideTheRange() {
        QFETCH(qint64, position);
        QFETCH(qint64, expectedSeek);
        AudioEditorPage* page = makeScriptedPage();
        ScriptedAudioPlayer* player = scripted(page);
        page->setTrimRange(2000, 8000);
        player->advanceTo(position);
        auto* play = page->findChild<EditorRoundButton*>("audioPlay");
        QVERIFY(play);
        QCOMPARE(play->glyph(), MaterialIcons::playArrow);
        UiTestKit::click(play);
        QTRY_COMPARE(player->plays, 1);
        // Play always seeks exactly once before playing, even when the position is already inside
        // the range.
        QCOMPARE(player->seeks, QList<qint64>{expectedSeek});
        QCOMPARE(play->glyph(), MaterialIcons::pause);
        // Pausing adds no seek and turns the glyph back to play.
        UiTestKit::click(play);
        QTRY_COMPARE(player->pauses, 1);
        QCOMPARE(player->seeks.size(), 1);
        QCOMPARE(play->glyph(), MaterialIcons::playArrow);
    }

    void reachingTheRangeEndWhilePlayingGoesBackToItsStart() {
        AudioEditorPage* page = makeScriptedPage();
        ScriptedAudioPlayer* player = scripted(page);
        page->setTrimRange(1000, 4000);
        // Starting playback through the page, so the page knows it is playing when the end is
        // reached.
        TestTasks::waitFor(page->togglePlayback());
        QVERIFY(player->isPlaying());
        // Just short of the 4000 end, the page follows the position and does nothing else.
        player->advanceTo(3900);
        QCOMPARE(page->currentPositionMs(), 3900);
        player->advanceTo(4000);  // the end: paused and back at the start, the event not kept
        QVERIFY(!player->isPlaying());
        QCOMPARE(player->seeks.last(), 1000);
        QCOMPARE(page->currentPositionMs(), 1000);
        // Paused beyond the end, the player stays where it is.
        player->advanceTo(5000);
        QCOMPARE(page->currentPositionMs(), 5000);
        // Still a single pause: moving past the end while paused does not pause or seek again.
        QCOMPARE(player->pauses, 1);
    }

    void aFailedPlayIsReported() {
        AudioEditorPage* page = makeScriptedPage();
        ScriptedAudioPlayer* player = scripted(page);
        // play() will throw this text. The page is expected to show it after the "Cannot play
        // audio: " prefix.
        player->playFailure = "no output device";
        TestTasks::waitFor(page->togglePlayback());
        QVERIFY(snackText().startsWith("Cannot play audio: "));
        QVERIFY(snackText().contains("no output device"));
        QVERIFY(!player->isPlaying());
    }

    void aPlayerErrorAfterLoadingIsShown() {
        AudioEditorPage* page = makeScriptedPage();
        ScriptedAudioPlayer* player = scripted(page);
        TestTasks::waitFor(page->togglePlayback());
        QVERIFY(player->isPlaying());
        // A failure after loading is shown in the snack, and the play button goes back to its play
        // glyph.
        player->breakOff("audio device lost");
        QTRY_COMPARE(snackText(), QString("Cannot play audio: audio device lost"));
        QCOMPARE(page->findChild<EditorRoundButton*>("audioPlay")->glyph(), MaterialIcons::playArrow);
    }

    // A file the editor cannot open: gone (the player says so at once, before the page is
    // placed), or one the player gives no length and ffmpeg cannot read. The load error shows
    // where it applies, and the page says plainly that the file cannot be opened, with the way
    // back in the progress indicator's place; the way back leaves without an output.
    void aFileThatCannotBeOpenedSaysSoWithAWayBack_data() {
        QTest::addColumn<bool>("gone");
        QTest::newRow("gone") << true;
        QTest::newRow("no length, unreadable") << false;
    }
    void aFileThatCannotBeOpenedSaysSoWithAWayBack() {
        QFETCH(bool, gone);
        // Removing the input before the page exists means the player fails at once.
        if (gone) {
            QVERIFY(QFile::remove(m_input));
        } else {
            // No probe is set for the file: the fake ffprobe fails on it.
            m_services.createPlayer = [] { return std::make_unique<LengthlessPlayer>(); };
        }
        // With gone true the default fake player is installed. With false the LengthlessPlayer set
        // above is kept.
        AudioEditorPage* page = makePage(gone);
        if (gone) {
            // The snack text is checked only for the removed file.
            QTRY_COMPARE(snackText(), QString("Error loading audio: Exception: No file at ") + m_input);
        }
        QTRY_VERIFY_WITH_TIMEOUT(page->loadFailure().has_value(), 5000);
        QCOMPARE(*page->loadFailure(), QString("This audio file can't be opened."));
        QVERIFY(!page->isAudioInitialized());
        auto* message = page->findChild<AppText*>("loadFailureMessage");
        QVERIFY(message && message->isVisible());
        QCOMPARE(message->text(), QString("This audio file can't be opened."));
        // Every progress indicator must be hidden once the failure message shows.
        for (auto* progress : page->findChildren<CircularProgress*>()) {
            QVERIFY(!progress->isVisible());
        }
        auto* back = page->findChild<NeoContainer*>("loadFailureBack");
        QVERIFY(back && back->isVisible());
        // The way back must take Tab focus, so it can be reached from the keyboard.
        QVERIFY(back->focusPolicy() & Qt::TabFocus);
        QVERIFY(!page->leftButton()->isVisible());
        UiTestKit::click(back);
        QTRY_VERIFY(m_closed->called);
        QVERIFY(!m_closed->path);
        // When the file was not removed, its bytes must be unchanged.
        QVERIFY(gone || fileBytes(m_input) == QByteArray(10000, 'a'));
    }

    void aLaterLengthResetsTheRangeEnd() {
        AudioEditorPage* page = makeScriptedPage();
        ScriptedAudioPlayer* player = scripted(page);
        // A narrow range is set first, so the reset of the end to the new length can be seen.
        page->setTrimRange(500, 1500);
        player->setDuration(90000);
        QCOMPARE(page->audioDurationMs(), 90000);
        QCOMPARE(page->trimEndMs(), 90000);
        QCOMPARE(page->trimTrack()->endMs(), 90000);
    }

    // A handle drag moves the range and seeks the player into it without moving the
    // position; a fine-tune step moves neither the position nor the player.
    void dragSeeksTheFineTuneDoesNot() {
        AudioEditorPage* page = makeScriptedPage();
        ScriptedAudioPlayer* player = scripted(page);
        // A 10 s length, and a position set without a seek, so the drag's seek is the only one
        // recorded.
        player->setDuration(10000);
        player->advanceTo(5000);
        const int clicks = m_haptics.selectionClicks;
        TrimTrackView* track = page->trimTrack();
        // Dragging the start handle to 70% of the width gives msAtX of about 7000 of 10000 ms.
        // That is past 5000, so the player is sought to the new start and one selection click is
        // counted.
        track->beginDrag(track->startX());
        track->updateDrag(track->width() * 0.7);
        track->endDrag();
        QCOMPARE(page->trimStartMs(), TrimRange::msAtX(track->width() * 0.7, track->width(), 10000));
        QVERIFY(page->trimStartMs() > 5000);
        QCOMPARE(player->seeks, QList<qint64>{page->trimStartMs()});
        QCOMPARE(m_haptics.selectionClicks, clicks + 1);
        player->seeks.clear();
        // An end step from 10000 to 9900 seeks nothing.
        page->stepTrim(TrimThumb::end, -100);
        QCOMPARE(page->trimEndMs(), 9900);
        QVERIFY(player->seeks.isEmpty());
    }

    // Every control of the editor works from the keyboard.
    void everyControlWorksFromTheKeyboard() {
        AudioEditorPage* page = makeScriptedPage();
        ScriptedAudioPlayer* player = scripted(page);
        QStringList names{"audioBack10",           "audioPlay",
                          "audioForward10",        "audioCompressionSlider",
                          "audioEditorLeftButton", "audioEditorExportButton"};
        // One chip per export format is added, named "audioFormat" plus the format key.
        for (const AudioExportPlan::AudioFormat& format : AudioExportPlan::formats()) {
            names << "audioFormat" + format.key;
        }
        QList<QWidget*> wanted;
        for (const QString& name : names) {
            QWidget* w = page->findChild<QWidget*>(name);
            QVERIFY2(w, qPrintable(name));
            wanted << w;
        }
        TrimFineTuneRow* row = page->fineTuneRow();
        wanted << row->startMinus() << row->startPlus() << row->endMinus() << row->endPlus();
        // Tab from the first fine-tune button visits all of them.
        row->startMinus()->setFocus();
        QSet<QWidget*> visited{row->startMinus()};
        // Forty Tab presses are enough to cycle through the controls. Each widget that receives
        // focus is collected.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.insert(QApplication::focusWidget());
        }
        for (QWidget* w : wanted) {
            QVERIFY2(visited.contains(w), qPrintable(w->objectName()));
        }
        // Space and Enter press them.
        QTest::keyClick(row->startPlus(), Qt::Key_Space);
        // Space on start-plus steps the start from 0 to 100.
        QCOMPARE(page->trimStartMs(), 100);
        QTest::keyClick(page->findChild<QWidget*>("audioPlay"), Qt::Key_Space);
        QTRY_COMPARE(player->plays, 1);
        QTest::keyClick(page->findChild<QWidget*>("audioFormatWAV"), Qt::Key_Return);
        QCOMPARE(page->selectedFormat().value_or(""), QString("WAV"));
        // End on the slider takes the compression to its top value, 1.0.
        QTest::keyClick(page->findChild<QWidget*>("audioCompressionSlider"), Qt::Key_End);
        QCOMPARE(page->compressionLevel(), 1.0);
        // The held run keeps the export going, so the stop can be tested against a running
        // session.
        m_runner->enqueue(FakeFFmpegScript{.holdUntilReleased = true});
        QTest::keyClick(page->exportButton(), Qt::Key_Return);
        QTRY_VERIFY(page->isExporting());
        // The input is read first; the stop then meets the running session.
        QTRY_COMPARE(m_runner->runningIds().size(), 1);
        QTest::keyClick(page->leftButton(), Qt::Key_Space);
        QTRY_VERIFY(page->isStopDialogOpen());
        // Confirming with Return in the stop dialog must cancel the session.
        QTest::keyClick(m_host->topRoute()->findChild<QWidget*>("audioStopConfirm"), Qt::Key_Return);
        QTRY_VERIFY(!page->isExporting());
        // Exactly one cancel reaches the runner.
        QCOMPARE(m_runner->cancelledIds().size(), 1);
    }

    void backWhileIdleClosesWithoutAPath() {
        AudioEditorPage* page = makePage();
        // With no export running, going back closes at once.
        TestTasks::waitFor(page->handleBackNavigation());
        QVERIFY(m_closed->called);
        QVERIFY(!m_closed->path);
    }

    void stopWhileTheSessionStartsCancelsItAtOnce() {
        // A QPointer, so a deleted page reads as null instead of dangling.
        QPointer<AudioEditorPage> page = makePage();
        QTRY_VERIFY(page->isAudioInitialized());
        // The stop arrives while the session is being started, before the page has its handle.
        auto* raw = page.data();
        m_runner->enqueue(FakeFFmpegScript{.outputBytes = QByteArray("half"), .holdUntilReleased = true});
        // onStart runs when the runner starts the session, so the cancel arrives before
        // exportAudio has the session's id.
        m_runner->onStart = [raw] { spawn(raw->cancelExport(false)); };
        TestTasks::waitFor(raw->exportAudio());
        // Cleared so later runs in this object are not cancelled.
        m_runner->onStart = {};
        QCOMPARE(m_runner->calls().size(), 1);
        QCOMPARE(m_runner->cancelledIds().size(), 1);
        // The cancel leaves no staged file, the input keeps its 10000 bytes, and the page stays
        // open with only a snack.
        QVERIFY(stagedLeftovers().isEmpty());
        QVERIFY(!raw->isExporting());
        QVERIFY(!raw->isCancelling());
        QCOMPARE(snackText(), QString("Audio export canceled."));
        QVERIFY(!m_closed->called);
        QCOMPARE(fileBytes(m_input).size(), 10000);
    }

    void stopInTheLeaveVariantClosesWithoutAPath() {
        QPointer<AudioEditorPage> page = makePage();
        QTRY_VERIFY(page->isAudioInitialized());
        m_runner->enqueue(FakeFFmpegScript{.holdUntilReleased = true});
        // Spawned instead of awaited: the held run would keep exportAudio from finishing.
        spawn(page->exportAudio());
        QTRY_COMPARE(m_runner->runningIds().size(), 1);
        QCOMPARE(page->leftButtonText(), QString("Stop Export"));
        QCOMPARE(page->exportButtonText(), QString("Exporting..."));

        spawn(page->handleBackNavigation());
        QTRY_VERIFY(page->isStopDialogOpen());
        spawn(page->handleBackNavigation());  // a second request shows no second dialog
        QTest::qWait(20);
        // The second back request left a single route on the host.
        QCOMPARE(m_host->routes().size(), 1);
        QCOMPARE(dialogText("audioStopTitle"), QString("Stop export and leave?"));
        QCOMPARE(dialogText("audioStopMessage"),
                 QString("The audio export is still running. If you go back now, the current export "
                         "will be canceled."));
        QCOMPARE(dialogText("audioStopConfirm"), QString("Stop & Exit"));
        auto* confirm = m_host->topRoute()->findChild<NeoContainer*>("audioStopConfirm");
        QVERIFY(confirm);
        // Confirming cancels the run and closes the page with no output path.
        UiTestKit::click(confirm);
        QTRY_VERIFY(m_closed->called);
        QVERIFY(!m_closed->path);
        QCOMPARE(m_runner->cancelledIds().size(), 1);
        QCOMPARE(fileBytes(m_input).size(), 10000);
    }

    void keepExportingChangesNothing() {
        // The window's theme is switched before the page is made. The card's background is
        // compared with the light surface below.
        m_harness->useTheme(true);
        QPointer<AudioEditorPage> page = makePage();
        QTRY_VERIFY(page->isAudioInitialized());
        m_runner->enqueue(FakeFFmpegScript{.holdUntilReleased = true});
        spawn(page->exportAudio());
        QTRY_COMPARE(m_runner->runningIds().size(), 1);
        auto answer = std::make_shared<std::optional<bool>>();
        // The page and the answer are passed as parameters rather than captured. Coroutine
        // parameters are copied into the frame, so they stay valid after the lambda temporary is
        // gone.
        spawn([](QPointer<AudioEditorPage> p, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
            *out = co_await p->showCancelExportDialog(false);
        }(page, answer));
        QTRY_VERIFY(page->isStopDialogOpen());
        OverlayRoute* route = m_host->topRoute();
        QCOMPARE(route->options().name, QString("audioStopDialog"));
        QCOMPARE(dialogText("audioStopTitle"), QString("Stop export?"));
        QCOMPARE(
            dialogText("audioStopMessage"),
            QString("The audio export is still running. Do you want to stop the current export process?"));
        QCOMPARE(dialogText("audioStopCancel"), QString("Keep Exporting"));
        QCOMPARE(dialogText("audioStopConfirm"), QString("Stop Export"));
        // Drawn light whatever the window's theme.
        QCOMPARE(AppThemeContextX::surfaces(route->findChild<QWidget*>("audioStopCard")).background,
                 AppSurfaces::light().background);
        // Neither the barrier nor Escape answers it; Keep from the keyboard does.
        QTest::mouseClick(route, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QTest::keyClick(route, Qt::Key_Escape);
        // Time for either input to have dismissed the dialog if it were going to.
        QTest::qWait(250);
        QVERIFY(page->isStopDialogOpen());
        QVERIFY(!answer->has_value());
        auto* keep = route->findChild<QWidget*>("audioStopCancel");
        QVERIFY(keep && (keep->focusPolicy() & Qt::TabFocus));
        QTest::keyClick(keep, Qt::Key_Return);
        QTRY_VERIFY(answer->has_value());
        // Keep answers false: the export goes on, with no cancel and no cancelling state.
        QCOMPARE(**answer, false);
        QVERIFY(page->isExporting());
        QVERIFY(!page->isCancelling());
        QVERIFY(m_runner->cancelledIds().isEmpty());
        // Releasing the held session lets the run finish instead of being left running.
        m_runner->release(m_runner->runningIds().first());
    }

    void successReplacesTheFileAndHandsBackItsPath() {
        // A fixed clock for the export.
        Clock::setOverride([] { return QDateTime::fromMSecsSinceEpoch(1718000000000); });
        QPointer<AudioEditorPage> page = makePage();
        QTRY_VERIFY(page->isAudioInitialized());
        // FFmpeg writes beside the new file; the proven output is renamed onto it.
        const QString work = m_dir.path() + "/My song.klipvane-partial.wav";
        // The probe answer for the work file is what lets the output check accept it: 1900 ms of
        // pcm audio.
        MediaProbe probe;
        probe.durationMs = 1900;
        probe.streams.append(
            MediaStreamInfo{.index = 0, .kind = MediaStreamKind::Audio, .codecName = "pcm_s16le"});
        m_runner->setProbe(work, probe);
        m_runner->enqueue(FakeFFmpegScript{.outputBytes = QByteArray(4000, 'w')});
        page->selectFormat("WAV");
        // A start at 100 in a 2000 ms file gives "-ss 0.1 -t 1.9", a 1900 ms cut.
        page->stepTrim(TrimThumb::start, 100);
        spawn(page->exportAudio());
        QTRY_VERIFY(m_closed->called);
        const QString wav = m_dir.path() + "/My song.wav";
        QCOMPARE(m_closed->path.value_or(""), wav);
        QCOMPARE(fileBytes(wav), QByteArray(4000, 'w'));
        // The input stays for the host to remove once the record points at the new file.
        QCOMPARE(fileBytes(m_input).size(), 10000);
        QVERIFY(!QFile::exists(work));
        const QStringList args = m_runner->calls().first();
        // The cut options come right after the first three arguments. The work file is the last
        // argument.
        QCOMPARE(args.mid(3, 4), (QStringList{"-ss", "0.1", "-t", "1.9"}));
        QCOMPARE(args.last(), work);
        QCOMPARE(snackText(), QString("Audio saved successfully!"));
        // A successful export checks review availability exactly once.
        QCOMPARE(m_review->availabilityChecks, 1);
        QCOMPARE(m_closed->durationMs, 1900);  // the length the check read goes to the record
    }

    // A format change whose new name holds another file (the user's own), there before the
    // export or made while it runs, leaves that file as it was and writes the first free name
    // beside it.
    void formatChangeNeverReplacesAnotherFile_data() {
        // staged is the name free when the export starts. written is the name that is free when
        // the output is moved, which differs only when a file appears during the run.
        QTest::addColumn<QStringList>("there");
        QTest::addColumn<QStringList>("madeWhileRunning");
        QTest::addColumn<QString>("staged");  // the name chosen when the export starts
        QTest::addColumn<QString>("written");
        QTest::newRow("the name is free") << QStringList{} << QStringList{} << "My song.wav"
                                          << "My song.wav";
        QTest::newRow("another My song.wav") << QStringList{"My song.wav"} << QStringList{} << "My song_1.wav"
                                             << "My song_1.wav";
        QTest::newRow("two of them") << QStringList{"My song.wav", "My song_1.wav"} << QStringList{}
                                     << "My song_2.wav"
                                     << "My song_2.wav";
        // My song.wav is free at the start, so it is staged. The user's file made during the run
        // pushes the output to My song_1.wav.
        QTest::newRow("made while it runs") << QStringList{} << QStringList{"My song.wav"} << "My song.wav"
                                            << "My song_1.wav";
    }
    void formatChangeNeverReplacesAnotherFile() {
        QFETCH(QStringList, there);
        QFETCH(QStringList, madeWhileRunning);
        QFETCH(QString, staged);
        QFETCH(QString, written);
        // m_dir is shared by all rows, so .wav files left by earlier rows are removed first.
        for (const QString& name : QDir(m_dir.path()).entryList({"My song*.wav"}, QDir::Files)) {
            QVERIFY(QFile::remove(m_dir.filePath(name)));
        }
        const auto makeUsersFiles = [this](const QStringList& names) {
            for (const QString& name : names) {
                QFile file(m_dir.filePath(name));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("the user's own " + name.toUtf8());
            }
        };
        makeUsersFiles(there);
        // Runs when ffmpeg starts, making the files that appear mid-run. It captures by reference,
        // so it is cleared below while those locals still exist.
        m_runner->onStart = [&] { makeUsersFiles(madeWhileRunning); };
        QPointer<AudioEditorPage> page = makePage();
        QTRY_VERIFY(page->isAudioInitialized());
        const QString output = m_dir.filePath(written);
        // The staging name comes from the staged name, so the probe answer is set on that path.
        const QString work = FFmpegStagedOutput::stagingPathFor(m_dir.filePath(staged));
        MediaProbe probe;
        probe.durationMs = 2000;
        probe.streams.append(
            MediaStreamInfo{.index = 0, .kind = MediaStreamKind::Audio, .codecName = "pcm_s16le"});
        m_runner->setProbe(work, probe);
        m_runner->enqueue(FakeFFmpegScript{.outputBytes = QByteArray(4000, 'w')});
        page->selectFormat("WAV");
        spawn(page->exportAudio());
        QTRY_VERIFY(m_closed->called);
        QCOMPARE(m_closed->path.value_or(""), output);
        QCOMPARE(m_runner->calls().first().last(), work);
        m_runner->onStart = {};
        QCOMPARE(fileBytes(output), QByteArray(4000, 'w'));
        // Each of the user's files still holds its own text.
        for (const QString& name : there + madeWhileRunning) {
            QCOMPARE(fileBytes(m_dir.filePath(name)), "the user's own " + name.toUtf8());
        }
        QCOMPARE(fileBytes(m_input).size(), 10000);
        // The files of this row are removed, so they do not affect the next row.
        for (const QString& name : QDir(m_dir.path()).entryList({"My song*.wav"}, QDir::Files)) {
            QFile::remove(m_dir.filePath(name));
        }
    }

    void ffmpegFailureLeavesTheInputAndReportsIt_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("logs");
        QTest::addColumn<QString>("snack");
        // Each row gives ffmpeg's exit code, its logs and the expected snack. Every run writes
        // partial output that must not survive.
        QTest::newRow("its own words") << 1 << "boom"
                                       << "Error exporting audio: Exception: FFmpeg export failed";
        // An encoder refusing what it was handed is a limit of the format: the user's words.
        QTest::newRow("encoder refused")
            << 1
            << "[libvorbis @ 0x1] encoder setup failed\nError initializing output stream 0:0 -- Error while "
               "opening encoder for output stream #0:0 - maybe incorrect parameters such as bit_rate, rate, "
               "width or height"
            << "This audio cannot be written in the chosen format. Please choose another format.";
        // A full disk says so, as a download does.
        QTest::newRow("full disk")
            << 1 << "[mp3 @ 0x1] Error writing trailer: No space left on device\nConversion failed!"
            << "Error exporting audio: Exception: FFmpeg export failed: No space left on device";
        // ffmpeg stopped by something else exits 255 too: a failure naming the signal, not a cancel.
        QTest::newRow("stopped from outside")
            << 255
            << "Exiting normally, received signal 15.\nffmpeg failed: stopped from outside by signal 15 "
               "(SIGTERM), exit code 255"
            << "Error exporting audio: Exception: FFmpeg export failed: ffmpeg failed: stopped from outside "
               "by signal 15 (SIGTERM), exit code 255";
    }
    void ffmpegFailureLeavesTheInputAndReportsIt() {
        QFETCH(int, code);
        QFETCH(QString, logs);
        QFETCH(QString, snack);
        // Captures the log, so the logged ffmpeg error can be checked.
        LogCapture log;
        QPointer<AudioEditorPage> page = makePage();
        QTRY_VERIFY(page->isAudioInitialized());
        m_runner->enqueue(
            FakeFFmpegScript{.returnCode = code, .logs = logs, .outputBytes = QByteArray("half")});
        TestTasks::waitFor(page->exportAudio());
        QCOMPARE(snackText(), snack);
        QVERIFY(log.contains("FFmpeg error: " + logs));
        QVERIFY(!page->isExporting());
        QVERIFY(!m_closed->called);
        QCOMPARE(fileBytes(m_input).size(), 10000);
        // The partial "half" output was removed, whatever the failure.
        QVERIFY(stagedLeftovers().isEmpty());
    }

    void successWithoutAudioInTheWorkFileIsAFailure() {
        Clock::setOverride([] { return QDateTime::fromMSecsSinceEpoch(1718000000001); });
        QPointer<AudioEditorPage> page = makePage();
        QTRY_VERIFY(page->isAudioInitialized());
        // ffmpeg said 0 but wrote nothing usable: no probe answer for the work file.
        m_runner->enqueue(FakeFFmpegScript{.outputBytes = QByteArray("garbage")});
        TestTasks::waitFor(page->exportAudio());
        // The check fails on a work file with no probe answer, and the input and page stay as they
        // were.
        QVERIFY2(snackText().startsWith("Error exporting audio: Exception: The output cannot be read"),
                 qPrintable(snackText()));
        QCOMPARE(fileBytes(m_input), QByteArray(10000, 'a'));
        QVERIFY(stagedLeftovers().isEmpty());
        QVERIFY(!m_closed->called);
    }

    void lengthFromFfprobeWhenThePlayerHasNone() {
        // A player with no length, plus a probe answer of 1234 ms for the input, leaves ffprobe as
        // the only source of the length.
        m_services.createPlayer = [] { return std::make_unique<LengthlessPlayer>(); };
        MediaProbe probe;
        probe.durationMs = 1234;
        m_runner->setProbe(m_input, probe);
        // makePage(false) keeps the LengthlessPlayer installed above.
        AudioEditorPage* page = makePage(false);
        // Right after creation the length is not yet known. It arrives only once the probe has
        // answered.
        QVERIFY(!page->isAudioInitialized());
        QTRY_VERIFY_WITH_TIMEOUT(page->isAudioInitialized(), 5000);
        QCOMPARE(page->trimEndMs(), 1234);
    }

    void pageGoneBeforeTheRunEndsKeepsTheNewFile() {
        Clock::setOverride([] { return QDateTime::fromMSecsSinceEpoch(1718000000002); });
        QPointer<AudioEditorPage> page = makePage();
        QTRY_VERIFY(page->isAudioInitialized());
        // The format is unchanged, so the staging path is derived from the input itself and the
        // output replaces it.
        const QString work = FFmpegStagedOutput::stagingPathFor(m_input);
        MediaProbe probe;
        probe.durationMs = 2000;
        probe.streams.append(MediaStreamInfo{.index = 0, .kind = MediaStreamKind::Audio, .codecName = "aac"});
        m_runner->setProbe(work, probe);
        m_runner->enqueue(FakeFFmpegScript{.outputBytes = QByteArray(3000, 'n'), .holdUntilReleased = true});
        spawn(page->exportAudio());
        QTRY_COMPARE(m_runner->runningIds().size(), 1);
        const FFmpegSessionId id = m_runner->runningIds().first();
        // The page is deleted while the run is held, and only then released.
        delete page.data();
        m_runner->release(id);
        // The run still completes and replaces the input with the 3000 'n' bytes. No close is
        // reported, because the page is gone.
        QTRY_COMPARE(fileBytes(m_input), QByteArray(3000, 'n'));
        QVERIFY(!m_closed->called);
    }

private:
    // What a run left beside the file: nothing, whatever happened.
    QStringList stagedLeftovers() const {
        // QDir::Hidden is included, so hidden staging files are also found.
        return QDir(m_dir.path())
            .entryList({QStringLiteral("*klipvane-partial*")}, QDir::Files | QDir::Hidden);
    }
    AudioEditorPage* makePage(bool defaults = true) {
        // With defaults, the fake player's factory is installed. Otherwise the createPlayer the
        // test set is kept.
        if (defaults || !m_services.createPlayer) {
            if (defaults) {
                m_services.createPlayer = FakeAudioPreviewPlayer::factory();
            }
        }
        m_services.ffmpeg = m_runner.get();
        m_services.haptics = &m_haptics;
        m_services.review = m_review.get();
        // The callback holds its own copy of the shared_ptr, so the Closed outlives both the test
        // member and the page.
        auto closed = m_closed;
        auto* page = new AudioEditorPage(
            m_input, false,
            [closed](std::optional<EditorOutput> output) { return recordClose(closed, std::move(output)); },
            {}, m_services);
        // The host shows the page. cleanup() destroys it when the harness is reset.
        m_host->setPage(page);
        return page;
    }

    // A page on a player the test drives, with its 60 s length known.
    AudioEditorPage* makeScriptedPage() {
        m_services.createPlayer = [] { return std::make_unique<ScriptedAudioPlayer>(); };
        // The scripted player knows its length at once: the page is ready when made.
        AudioEditorPage* page = makePage(false);
        return page;
    }
    static ScriptedAudioPlayer* scripted(AudioEditorPage* page) {
        // The cast holds only for pages made by makeScriptedPage, whose factory makes
        // ScriptedAudioPlayer.
        return static_cast<ScriptedAudioPlayer*>(page->player());
    }

    QString snackText() const { return m_harness->snackText(); }

    // The text of a part of the open stop-export dialog (a label, or a button's label).
    QString dialogText(const QString& name) const {
        // An empty string is returned when no route is open or no part has that name.
        OverlayRoute* route = m_host->topRoute();
        QWidget* part = route ? route->findChild<QWidget*>(name) : nullptr;
        if (!part) {
            return QString();
        }
        // A ParagraphText gives its paragraph. Otherwise the part itself or the first QLabel
        // inside it gives the text.
        if (auto* paragraph = qobject_cast<ParagraphText*>(part)) {
            return paragraph->paragraph();
        }
        auto* label = qobject_cast<QLabel*>(part);
        if (!label) {
            label = part->findChild<QLabel*>();
        }
        return label ? label->text() : QString();
    }

    // A missing or unreadable file gives an empty array, so a removed file compares as empty.
    static QByteArray fileBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // One temporary folder serves every test in this object. init() rewrites the input each time.
    QTemporaryDir m_dir;
    std::unique_ptr<FakeFFmpegRunner> m_runner;
    std::unique_ptr<FakeReviewService> m_review;
    FakeHapticFeedback m_haptics;
    // Reset in init(), so a player factory set by one test does not carry into the next.
    AudioEditorServices m_services;
    std::unique_ptr<ViewHarness> m_harness;
    OverlayHost* m_host = nullptr;
    std::shared_ptr<Closed> m_closed;
    QString m_input;
};

QTEST_MAIN(AudioEditorPageTest)
#include "tst_audio_editor_page.moc"
