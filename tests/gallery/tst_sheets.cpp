/*
 * Tests the gallery's action sheet (convert, compress, remove audio), its trim sheet and its
 * watermark sheet. Each sheet runs in a shown window harness against a scripted FFmpeg runner. The
 * tests check format chips, busy locking, focus marks, keyboard navigation, snack bar texts and
 * colours, temporary files and drawn pixels. init gives every test a fresh environment, window and
 * SheetRunner, and the outcomes queued on the runner, plus its hold and release calls, decide how
 * each run ends. openSheet and the OpenSheet closures let the table-driven tests treat all three
 * sheets the same way.
 */
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTime>

#include "features/gallery/data/gallery_media_exporter.h"
#include "features/gallery/presentation/widgets/gallery_media_action_sheet.h"
#include "features/gallery/presentation/widgets/gallery_trim_sheet.h"
#include "features/gallery/presentation/widgets/gallery_watermark_sheet.h"
#include "infrastructure/shared/theme/app_typography.h"
#include "infrastructure/shared/theme/control_theme.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "platform/core/app_exception.h"
#include "platform/paths/app_paths.h"
#include "support/fake_ffmpeg_runner.h"
#include "support/small_disk.h"
#include "support/test_environment.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"

// These types go into QTest data columns and QFETCH, so they must be registered as Qt metatypes;
// without this the data functions would not compile.
Q_DECLARE_METATYPE(GalleryMediaKind)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {
// The snack bar colours the tests expect for success, warning and error messages. They are
// compared with the harness's snackColor.
const QColor kSuccess(0xFF4ECDC4);
const QColor kWarning(0xFFFFB020);
const QColor kError(0xFFFF6B6B);

// A scripted runner whose ffprobe knows every file: a video and an audio stream of the given
// length, or a failure.
class SheetRunner : public FakeFFmpegRunner {
public:
    // The length in milliseconds that every probe reports, unless a trim output overrides it
    // below. render sets it to 3723000 (1 h 2 min 3 s) to show a long clip.
    qint64 durationMs = 2000;
    // When set, every probe throws an AppException with this text, so a sheet can be tested when
    // loading the duration fails.
    std::optional<QString> probeFailure;
    // When set, start throws before any session exists. The sheets must show this as the
    // catalogue's generic export error, such as "Error exporting media: Exception: disk gone".
    std::optional<QString> startFailure;

    std::shared_ptr<FFmpegSession> start(const QStringList& arguments,
                                         FFmpegStatisticsCallback onStatistics = {}) override {
        // The throw comes before delegating, so no call is recorded and no session is running.
        // That is why the tests can check that the runner's calls are empty.
        if (startFailure) {
            throw AppException(*startFailure);
        }
        return FakeFFmpegRunner::start(arguments, std::move(onStatistics));
    }
    // A coroutine that probes without I/O. It throws when probeFailure is set; otherwise it
    // returns a video-with-sound probe of durationMs.
    QCoro::Task<MediaProbe> probe(QString input) override {
        if (probeFailure) {
            throw AppException(*probeFailure);
        }
        MediaProbe probe = videoWithSound(durationMs);
        // A trim's output lasts what its "-t" kept.
        if (input.endsWith(QLatin1String("_tmp.tmp")) && !calls().isEmpty()) {
            // The most recent start call is taken to be the trim that produced this file. Its "-t"
            // value is parsed as hh:mm:ss.zzz.
            const QStringList last = calls().last();
            const qsizetype at = last.indexOf(QStringLiteral("-t"));
            if (at >= 0 && at + 1 < last.size()) {
                const QTime kept = QTime::fromString(last.at(at + 1), QStringLiteral("hh:mm:ss.zzz"));
                // Example: "-t 00:00:00.501" parses to 501 ms, so the trimmed file probes as 501
                // ms long. A value that does not parse falls back to durationMs.
                probe.durationMs = kept.isValid() ? kept.msecsSinceStartOfDay() : durationMs;
            }
        }
        co_return probe;
    }
};

// Encodes each chip as its label, then "*" if selected, then "!" if its action is disabled. For
// example, "MP4 (Current)!" is the current, untappable chip and "AVI*" is the selected one. A
// whole sheet can then be compared as one string list.
QStringList chipStates(const GalleryMediaActionSheet* sheet) {
    QStringList states;
    for (GalleryFormatChip* chip : sheet->chips()) {
        states << chip->labelText() + (chip->isSelected() ? "*" : "") + (chip->isActionEnabled() ? "" : "!");
    }
    return states;
}

// The lightness of the darkest pixel the window shows over `control`: the black borders and
// texts of an enabled control, faded ones of a disabled control.
int darkestInk(const QImage& shot, const QWidget* window, const QWidget* control) {
    // The screenshot may be at a higher device pixel ratio than widget coordinates. The control's
    // window-relative rectangle is scaled by it before pixels are read.
    const qreal ratio = shot.devicePixelRatio();
    const QRect area(control->mapTo(window, QPoint(0, 0)) * ratio, control->size() * ratio);
    int darkest = 255;
    // Both loops are clamped to the image, so a control partly outside the shot only reads the
    // pixels that exist. If no pixel lies in the area, the result stays 255.
    for (int y = std::max(0, area.top()); y <= std::min(shot.height() - 1, area.bottom()); ++y) {
        for (int x = std::max(0, area.left()); x <= std::min(shot.width() - 1, area.right()); ++x) {
            // Lightness runs from 0 (black) to 255 (white). The tests treat a minimum below 50 as
            // black ink, which means the control is drawn enabled.
            darkest = std::min(darkest, shot.pixelColor(x, y).lightness());
        }
    }
    return darkest;
}

// Lists only the plain files in the app's temporary folder. Tests compare it with an empty list,
// or with the single expected output, to prove that runs leave no temporary files behind.
QStringList tempFiles() {
    return QDir(AppPaths::temporaryDir()).entryList(QDir::Files);
}

// One of the three sheets, opened on a video and ready to run: `run` presses its action.
struct OpenSheet {
    // The sheet's text result: done once the sheet closes, with the output path on success or
    // nullopt on cancel or Escape.
    std::shared_ptr<UiTestKit::TextOutcome> outcome;
    // The sheet as its common panel type, so tests can compare it with the harness's top content
    // whichever sheet it is.
    GallerySheetPanel* sheet = nullptr;
    // These closures hold the raw sheet pointer. They may only be called while that sheet is still
    // open.
    std::function<bool()> busy;
    std::function<void()> run;
};

// Any value other than "action" or "trim" opens the watermark sheet. All three sheets open on the
// same video path and the given runner.
OpenSheet openSheet(const QString& which, ViewHarness& window, FFmpegRunner& runner) {
    OpenSheet open;
    QWidget* context = window.window.get();
    if (which == "action") {
        // The action sheet is opened for conversion. With the default chip selection, pressing the
        // action is enough to start a run.
        open.outcome = UiTestKit::captureText(
            GalleryMediaActionSheet::showConvert(context, runner, "/m/clip.mp4", GalleryMediaKind::video));
        auto* sheet = window.top<GalleryMediaActionSheet>();
        open.sheet = sheet;
        open.busy = [sheet] { return sheet->isBusy(); };
        open.run = [sheet] { UiTestKit::click(sheet->actionButton()); };
    } else if (which == "trim") {
        open.outcome = UiTestKit::captureText(
            GalleryTrimSheet::show(context, runner, "/m/clip.mp4", GalleryMediaKind::video));
        auto* sheet = window.top<GalleryTrimSheet>();
        open.sheet = sheet;
        open.busy = [sheet] { return sheet->isBusy(); };
        // The trim sheet probes the clip asynchronously. Its trim button is only pressed after
        // loading ends, because a press before the duration is known does not start a run (see
        // trimWithoutDuration).
        open.run = [sheet] {
            QTRY_VERIFY(!sheet->isLoading());
            UiTestKit::click(sheet->trimButton());
        };
    } else {
        open.outcome = UiTestKit::captureText(GalleryWatermarkSheet::show(context, runner, "/m/clip.mp4"));
        auto* sheet = window.top<GalleryWatermarkSheet>();
        // The watermark sheet refuses empty or blank text, so a text is set first to make run
        // start ffmpeg.
        sheet->textField()->setText("Klipvane");
        open.sheet = sheet;
        open.busy = [sheet] { return sheet->isBusy(); };
        open.run = [sheet] { UiTestKit::click(sheet->actionButton()); };
    }
    return open;
}
}  // namespace

class TestGallerySheets : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> m_env;
    // The shown window that hosts the sheets. Its top, topContent, snackText and shot members are
    // how the tests see the UI.
    std::unique_ptr<ViewHarness> m_window;
    // The scripted runner shared by the sheets of one test. Outcomes queued with enqueue are used
    // in order by start calls.
    std::unique_ptr<SheetRunner> m_runner;

private Q_SLOTS:
    // Runs once before all tests: sets up the UI test kit and the view test environment that the
    // harness and screenshots need.
    void initTestCase() {
        UiTestKit::init();
        prepareViewTests();
    }
    // The environment is created before the window, and the window is shown at 1200×800 in the
    // light theme. The fresh runner has no queued outcomes, failures or recorded calls.
    void init() {
        m_env = std::make_unique<TestEnvironment>();
        m_window = ViewHarness::shown(QSize(1200, 800), false);
        m_runner = std::make_unique<SheetRunner>();
    }
    // The window, and with it any open sheet, is destroyed before the environment it may still
    // use.
    void cleanup() {
        m_window.reset();
        m_env.reset();
    }

    // Each row gives the file, its media kind and the expected chip states. In every row the
    // selected chip is the first one not marked current. Rows "m4a is AAC" and "aac is MP3" pin
    // down which chip each extension marks as current.
    void initialChips_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<GalleryMediaKind>("kind");
        QTest::addColumn<QStringList>("chips");
        QTest::newRow("mp4") << "/m/clip.mp4" << GalleryMediaKind::video
                             << QStringList{"MP4 (Current)!", "AVI*", "MOV", "FLV", "3GP", "WEBM", "MKV"};
        QTest::newRow("mp3") << "/m/song.mp3" << GalleryMediaKind::audio
                             << QStringList{"MP3 (Current)!", "WAV*", "AAC", "M4A", "OGG", "FLAC"};
        QTest::newRow("m4a is AAC") << "/m/song.m4a" << GalleryMediaKind::audio
                                    << QStringList{"MP3*", "WAV", "AAC (Current)!", "M4A", "OGG", "FLAC"};
        QTest::newRow("aac is MP3") << "/m/song.aac" << GalleryMediaKind::audio
                                    << QStringList{"MP3 (Current)!", "WAV*", "AAC", "M4A", "OGG", "FLAC"};
    }
    void initialChips() {
        QFETCH(QString, path);
        QFETCH(GalleryMediaKind, kind);
        QFETCH(QStringList, chips);
        auto outcome = UiTestKit::captureText(
            GalleryMediaActionSheet::showConvert(m_window->window.get(), *m_runner, path, kind));
        auto* sheet = m_window->top<GalleryMediaActionSheet>();
        QVERIFY(sheet);
        // The whole row must match, including order, the selected marker and which chip is
        // disabled.
        QCOMPARE(chipStates(sheet), chips);
        // A tap on a selectable chip moves the selection; the current one ignores taps.
        UiTestKit::click(sheet->chips().last());
        QCOMPARE(sheet->selectedFormat(), sheet->chips().last()->formatKey());
        for (GalleryFormatChip* chip : sheet->chips()) {
            // Clicking the current chip is expected to leave the selection on the last chip, which
            // proves the current format cannot be chosen.
            if (chip->isCurrent()) {
                UiTestKit::click(chip);
            }
        }
        QCOMPARE(sheet->selectedFormat(), sheet->chips().last()->formatKey());
        // Cancel on an idle sheet closes it with no path, which the nullopt value checks.
        UiTestKit::click(sheet->cancelButton());
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->value, std::nullopt);
    }

    // A chip clicked while a conversion runs changes nothing: the highlight stays on the
    // format the run took, and the output has that format.
    void aBusyConvertTakesNoOtherFormat() {
        auto outcome = UiTestKit::captureText(GalleryMediaActionSheet::showConvert(
            m_window->window.get(), *m_runner, "/m/clip.mp4", GalleryMediaKind::video));
        auto* sheet = m_window->top<GalleryMediaActionSheet>();
        QVERIFY(sheet);
        // Finds a chip by its format key. The result is null when no chip has that key, and
        // clicking it would then fail the test.
        const auto chip = [sheet](const QString& key) -> GalleryFormatChip* {
            for (GalleryFormatChip* each : sheet->chips()) {
                if (each->formatKey() == key) {
                    return each;
                }
            }
            return nullptr;
        };
        UiTestKit::click(chip("WEBM"));
        QCOMPARE(sheet->selectedFormat(), "WEBM");
        // A snapshot of the chip states with WEBM chosen, to compare after the busy-time clicks
        // below.
        const QStringList chosen = chipStates(sheet);
        // holdUntilReleased keeps the session running until release is called with its id, so the
        // sheet stays busy for the checks that follow.
        m_runner->enqueue({.outputBytes = QByteArray("webm bytes"), .holdUntilReleased = true});
        UiTestKit::click(sheet->actionButton());
        // The run has reached the runner only once one session is listed as running. QTRY waits
        // for the asynchronous start.
        QTRY_COMPARE(m_runner->runningIds().size(), 1);

        UiTestKit::click(chip("MKV"));
        // Nor does a tap that reaches the chip some other way.
        chip("MKV")->trigger();
        QCOMPARE(sheet->selectedFormat(), "WEBM");
        QCOMPARE(chipStates(sheet), chosen);
        QVERIFY(!chip("MKV")->isSelected());
        for (GalleryFormatChip* each : sheet->chips()) {
            // Every chip, not only MKV, must be disabled while busy. The failure message names the
            // chip that is still enabled.
            QVERIFY2(!each->isEnabled(), qPrintable(each->formatKey()));
        }
        QVERIFY(!sheet->cancelButton()->isEnabled());

        // Releasing the held session lets the conversion finish with the queued bytes, which
        // closes the sheet with its output path.
        m_runner->release(m_runner->runningIds().first());
        QTRY_VERIFY(outcome->done);
        QVERIFY(outcome->value && outcome->value->endsWith(".webm"));
        // The recorded ffmpeg arguments must name WEBM as the output format. This proves the run
        // used the format chosen before it started, not MKV.
        QVERIFY(m_runner->calls().first().join(' ').contains("-f webm"));
    }

    // While a run goes, every sheet's options and its Cancel are disabled and drawn in the
    // disabled colours; when it ends (here failing, so the sheet stays) they are back, in full
    // ink.
    void busySheetsDisableTheirOptions_data() {
        QTest::addColumn<QString>("which");
        // One row per action kind. The three action-sheet kinds share one code path below; trim
        // and watermark have their own.
        for (const char* which : {"convert", "compress", "remove audio", "trim", "watermark"}) {
            QTest::newRow(which) << QString::fromLatin1(which);
        }
    }
    void busySheetsDisableTheirOptions() {
        QFETCH(QString, which);
        QWidget* context = m_window->window.get();
        std::shared_ptr<UiTestKit::TextOutcome> outcome;
        // controls must be disabled while busy and enabled again afterwards. inked is checked for
        // black pixels in the window shot.
        QList<QWidget*> controls;  // all that a run disables
        QList<QWidget*> inked;     // of them, those drawn with black
        GallerySheetButton* action = nullptr;
        GallerySheetButton* cancel = nullptr;
        if (which == "trim") {
            outcome = UiTestKit::captureText(
                GalleryTrimSheet::show(context, *m_runner, "/m/clip.mp4", GalleryMediaKind::video));
            auto* sheet = m_window->top<GalleryTrimSheet>();
            // The trim slider exists only after the probe ends, so loading is awaited before its
            // controls are collected.
            QTRY_VERIFY(!sheet->isLoading());
            controls << sheet->slider();
            action = sheet->trimButton();
            cancel = sheet->cancelButton();
        } else if (which == "watermark") {
            outcome = UiTestKit::captureText(GalleryWatermarkSheet::show(context, *m_runner, "/m/clip.mp4"));
            auto* sheet = m_window->top<GalleryWatermarkSheet>();
            sheet->textField()->setText("Klipvane");
            controls << sheet->textField() << sheet->cells();
            // For the watermark, only the text field and the default chosen cell are checked for
            // black ink. The other cells are not expected to show black when idle.
            inked << sheet->textField() << sheet->cells().last();  // the chosen cell's dark border
            action = sheet->actionButton();
            cancel = sheet->cancelButton();
        } else {
            using Action = GalleryMediaActionSheet::Action;
            // Maps the row name to the sheet's Action. Any name other than "convert" or "compress"
            // gives removeAudio, which is the case for "remove audio".
            const Action kind = which == "convert"    ? Action::convert
                                : which == "compress" ? Action::compress
                                                      : Action::removeAudio;
            outcome = UiTestKit::captureText(GalleryMediaActionSheet::show(context, *m_runner, "/m/clip.mp4",
                                                                           GalleryMediaKind::video, kind));
            auto* sheet = m_window->top<GalleryMediaActionSheet>();
            for (GalleryFormatChip* chip : sheet->chips()) {
                controls << chip;
            }
            // Only some actions have a slider, as compress does. Others return null and add none.
            if (sheet->slider()) {
                controls << sheet->slider();
            }
            action = sheet->actionButton();
            cancel = sheet->cancelButton();
        }
        controls << cancel;
        // For the action and trim sheets, every control collected above must show black ink.
        if (inked.isEmpty()) {
            inked = controls;
        }
        // Takes a named window shot and returns, for each inked control, the lightness of its
        // darkest pixel. described turns that list into text for failure messages.
        const auto look = [&](const QString& name) {
            const QImage shot = m_window->shot(name);
            QList<int> inks;
            for (QWidget* control : inked) {
                inks << darkestInk(shot, context, control);
            }
            return inks;
        };
        const auto described = [](const QList<int>& inks) {
            QStringList texts;
            for (int ink : inks) {
                texts << QString::number(ink);
            }
            return texts.join(' ');
        };
        // Spaces in the row name become dashes, so "remove audio" gives file names like
        // "gallery-remove-audio-idle.png".
        const QString name = QString(which).replace(' ', '-');
        const QList<int> idle = look("gallery-" + name + "-idle.png");
        QList<QImage> idleImages;
        for (QWidget* control : controls) {
            // The idle look of each control is grabbed as RGB32, so it can be compared pixel for
            // pixel with its busy look.
            idleImages << control->grab().toImage().convertToFormat(QImage::Format_RGB32);
        }
        for (int ink : idle) {
            QVERIFY2(ink < 50, qPrintable(described(idle)));
        }
        for (QWidget* control : controls) {
            QVERIFY(control->isEnabled());
        }

        // A held run that will fail with code 1. After release it shows "Conversion failed!" and
        // the sheet stays open for the "after" checks.
        m_runner->enqueue({.returnCode = 1, .logs = "Conversion failed!", .holdUntilReleased = true});
        UiTestKit::click(action);
        QTRY_COMPARE(m_runner->runningIds().size(), 1);
        for (QWidget* control : controls) {
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        }
        look("gallery-" + name + "-busy.png");
        // Each looks different, and shows the disabled ink (its label, thumb or outline).
        const QColor disabledInk = ControlTheme::light().disabledInk;  // the sheets keep the light look
        for (int i = 0; i < controls.size(); ++i) {
            const QImage busy = controls[i]->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QVERIFY2(busy != idleImages[i], qPrintable(controls[i]->objectName()));
            bool inked = false;
            for (int y = 0; y < busy.height() && !inked; ++y) {
                for (int x = 0; x < busy.width() && !inked; ++x) {
                    const QColor seen = busy.pixelColor(x, y);
                    inked = std::abs(seen.red() - disabledInk.red()) <= 4 &&
                            std::abs(seen.green() - disabledInk.green()) <= 4 &&
                            std::abs(seen.blue() - disabledInk.blue()) <= 4;
                }
            }
            QVERIFY2(inked, qPrintable(controls[i]->objectName() + " shows no disabled ink"));
        }
        // Cancel does nothing, and a click on it is not taken.
        UiTestKit::click(cancel);
        // The top content is still shown after Cancel was clicked, so the click closed nothing
        // while busy.
        QCOMPARE(m_window->topContent()->isVisible(), true);
        QVERIFY(!outcome->done);

        m_runner->release(m_runner->runningIds().first());
        // The failure's log line becomes the snack text once the held run is released. After that
        // every control must be enabled again.
        QTRY_COMPARE(m_window->snackText(), "Conversion failed!");
        for (QWidget* control : controls) {
            QVERIFY(control->isEnabled());
        }
        // The snack bar is hidden before the "after" shot, so it cannot cover the controls whose
        // ink is measured.
        m_window->host->hideCurrentSnackBar();
        const QList<int> after = look("gallery-" + name + "-after.png");
        for (int ink : after) {
            QVERIFY2(ink < 50, qPrintable(described(after)));
        }
        // A failed run leaves the sheet open, so its outcome must still be pending.
        QVERIFY(!outcome->done);
    }

    // A click on a slider, a trim thumb or a position cell gives it the focus but draws no
    // focus mark; the keyboard's Tab and a key draw it.
    void aClickLeavesNoFocusMark_data() {
        QTest::addColumn<QString>("control");
        for (const char* control :
             {"compress slider", "trim start thumb", "trim end thumb", "position cell"}) {
            QTest::newRow(control) << QString::fromLatin1(control);
        }
    }
    void aClickLeavesNoFocusMark() {
        QFETCH(QString, control);
        QWidget* context = m_window->window.get();
        std::shared_ptr<UiTestKit::TextOutcome> outcome;
        QWidget* target = nullptr;
        QPoint at;
        if (control == "compress slider") {
            outcome = UiTestKit::captureText(GalleryMediaActionSheet::showCompress(
                context, *m_runner, "/m/clip.mp4", GalleryMediaKind::video));
            GallerySlider* slider = m_window->top<GalleryMediaActionSheet>()->slider();
            target = slider;
            // A point a quarter of the way along the compress slider, away from its centre, so the
            // click lands on the track.
            at = QPoint(slider->width() / 4, slider->height() / 2);
        } else if (control.startsWith("trim")) {
            outcome = UiTestKit::captureText(
                GalleryTrimSheet::show(context, *m_runner, "/m/clip.mp4", GalleryMediaKind::video));
            auto* sheet = m_window->top<GalleryTrimSheet>();
            QTRY_VERIFY(!sheet->isLoading());
            // The trim range is set to 400–1600 ms on the 2000 ms clip, so each thumb has a
            // distinct centre away from the track's ends.
            sheet->setSelectedRange(400, 1600);
            settleViews();
            target = sheet->slider();
            at = sheet->slider()->thumbCentre(control == "trim start thumb" ? 0 : 1).toPoint();
        } else if (control == "position cell") {
            outcome = UiTestKit::captureText(GalleryWatermarkSheet::show(context, *m_runner, "/m/clip.mp4"));
            // The fifth of the watermark position cells. watermarkCellsExposeTheirChosenState
            // shows that this cell selects the centre position.
            target = m_window->top<GalleryWatermarkSheet>()->cells().at(4);
            at = target->rect().center();
        }
        QVERIFY(target);
        settleViews();
        UiTestKit::click(target, at);
        QTRY_VERIFY(target->hasFocus());
        settleViews();
        // Grabbed after the click has given focus. Clearing focus and grabbing again must give an
        // identical picture, so the click drew no focus mark.
        const QImage afterClick = target->grab().toImage();
        target->clearFocus();
        settleViews();
        const QImage unfocused = target->grab().toImage();
        m_window->shot("gallery-clicked-" + QString(control).replace(' ', '-') + ".png");
        QVERIFY2(afterClick == unfocused, "a focus mark after a click");

        // The keyboard shows it.
        target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(target, Qt::Key_F13);
        settleViews();
        QVERIFY2(target->grab().toImage() != unfocused, "no focus mark from the keyboard");
        // Closing the sheet through the overlay host completes its outcome, so no sheet is left
        // for the next row.
        OverlayHost::pop(m_window->topContent());
        QTRY_VERIFY(outcome->done);
    }

    void compressRunsAtDefaultLevelAndCloses() {
        auto outcome = UiTestKit::captureText(GalleryMediaActionSheet::showCompress(
            m_window->window.get(), *m_runner, "/m/clip.webm", GalleryMediaKind::video));
        auto* sheet = m_window->top<GalleryMediaActionSheet>();
        QVERIFY(sheet);
        // The compress sheet opens at 55%. The level setter takes a fraction from 0 to 1 and the
        // label shows it as a whole percentage (0 → "0%", 1 → "100%").
        QCOMPARE(sheet->levelText(), "55%");
        sheet->setCompressionLevel(0);
        QCOMPARE(sheet->levelText(), "0%");
        sheet->setCompressionLevel(1);
        QCOMPARE(sheet->levelText(), "100%");
        // The level is set back to 0.55 before running, so the arguments checked below belong to
        // the default level.
        sheet->setCompressionLevel(0.55);
        m_runner->enqueue({.outputBytes = QByteArray("webm bytes"), .holdUntilReleased = true});
        UiTestKit::click(sheet->actionButton());
        QTRY_COMPARE(m_runner->runningIds().size(), 1);
        // Busy: Cancel, the action and the slider are locked, the route refuses to close.
        QVERIFY(sheet->isBusy());
        // trigger reports whether the press was taken. While busy, Cancel and the action both
        // refuse it.
        QVERIFY(!sheet->cancelButton()->trigger());
        QVERIFY(!sheet->actionButton()->trigger());
        QVERIFY(!sheet->slider()->isEnabled());
        QVERIFY(sheet->actionButton()->isLoading());
        // The action button shows a loading spinner while busy, and its spinner is drawn in black.
        QCOMPARE(sheet->actionButton()->spinnerColor(), QColor(Qt::black));  // black on the colour
        // Escape sent to the window while busy must not close the sheet; the same sheet is still
        // on top.
        QTest::keyClick(m_window->window.get(), Qt::Key_Escape);
        QCOMPARE(m_window->top<GalleryMediaActionSheet>(), sheet);
        const QStringList arguments = m_runner->calls().first();
        // A WEBM input is compressed with the VP9 encoder in constant-quality mode. The test fixes
        // the CRF that the 55% level produces.
        QVERIFY(arguments.join(' ').contains("-c:v libvpx-vp9 -b:v 0 -crf 38"));
        m_runner->release(m_runner->runningIds().first());
        QTRY_VERIFY(outcome->done);
        QVERIFY(outcome->value);
        // The output name gets a "compressed_" prefix, keeps the input's ".webm" extension, and
        // the file exists once the run succeeds.
        QVERIFY(QFileInfo(*outcome->value).fileName().startsWith("compressed_"));
        QVERIFY(outcome->value->endsWith(".webm"));
        QVERIFY(QFileInfo::exists(*outcome->value));
        QCOMPARE(m_window->snackText(), "Media compressed successfully.");
        QCOMPARE(m_window->snackColor(), kSuccess);
    }

    void failureKeepsSheetOpen_data() {
        // The ffmpeg return code, or none. The log text the runner reports, then the snack text
        // and colour the sheet must show.
        QTest::addColumn<std::optional<int>>("code");
        QTest::addColumn<QString>("logs");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QColor>("color");
        QTest::newRow("ffmpeg log") << std::optional<int>(1) << "Invalid data found"
                                    << "Invalid data found" << kError;
        // ffmpeg's 255 after a stop from outside is a failure; only the sheet's own cancel
        // is one (runOutcomes).
        QTest::newRow("stopped from outside") << std::optional<int>(255) << ""
                                              << "Failed to export media." << kError;
    }
    void failureKeepsSheetOpen() {
        QFETCH(std::optional<int>, code);
        QFETCH(QString, logs);
        QFETCH(QString, message);
        QFETCH(QColor, color);
        auto outcome = UiTestKit::captureText(
            GalleryMediaActionSheet::showRemoveAudio(m_window->window.get(), *m_runner, "/m/clip.mkv"));
        auto* sheet = m_window->top<GalleryMediaActionSheet>();
        QVERIFY(sheet);
        // No hold: the run ends as soon as it starts, with the given code and logs.
        m_runner->enqueue({.returnCode = code, .logs = logs});
        UiTestKit::click(sheet->actionButton());
        // Waiting for the sheet to stop being busy covers the whole asynchronous run, including
        // the snack bar update.
        QTRY_VERIFY(!sheet->isBusy());
        QCOMPARE(m_window->snackText(), message);
        QCOMPARE(m_window->snackColor(), color);
        QVERIFY(!outcome->done);
        QVERIFY(sheet->cancelButton()->isActionEnabled());
        // Removing audio from an MKV copies the video stream into a Matroska container and drops
        // the audio with -an.
        QVERIFY(m_runner->calls().last().join(' ').contains("-c:v copy -f matroska -an"));
        // A failed run deletes any temporary output, so the temporary folder holds no files.
        QCOMPARE(tempFiles(), QStringList());
    }

    void otherErrorsShowTheCatalogueText() {
        auto outcome = UiTestKit::captureText(GalleryMediaActionSheet::showConvert(
            m_window->window.get(), *m_runner, "/m/song.mp3", GalleryMediaKind::audio));
        auto* sheet = m_window->top<GalleryMediaActionSheet>();
        // The start failure is set only after the sheet has opened, so it hits the conversion run
        // itself.
        m_runner->startFailure = QStringLiteral("no ffmpeg");
        UiTestKit::click(sheet->actionButton());
        QTRY_VERIFY(!m_window->snackText().isEmpty());
        // The exception's text is wrapped as "Error exporting media: Exception: " plus the
        // message, and shown in the error colour.
        QCOMPARE(m_window->snackText(), "Error exporting media: Exception: no ffmpeg");
        QCOMPARE(m_window->snackColor(), kError);
        QVERIFY(!sheet->isBusy());
    }

    void formatTime_data() {
        // Input in milliseconds as a double; output is two-field minutes:seconds text.
        QTest::addColumn<double>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "00:00";
        // 1999.6 ms shows as 2 seconds, so the value is rounded up rather than cut down.
        QTest::newRow("rounds up") << 1999.6 << "00:02";
        // 3723000 ms is 1 h 2 min 3 s. The hour is not shown, so the text is "02:03"; the next
        // row, 1 h 2 min, gives "02:00".
        QTest::newRow("hours dropped") << 3723000.0 << "02:03";
        QTest::newRow("1 h 2 min") << 3720000.0 << "02:00";
    }
    void formatTime() {
        QFETCH(double, ms);
        QFETCH(QString, text);
        QCOMPARE(GalleryTrimSheet::formatTime(ms), text);
    }

    void trimRefusesShortRanges() {
        auto outcome = UiTestKit::captureText(GalleryTrimSheet::show(m_window->window.get(), *m_runner,
                                                                     "/m/song.m4a", GalleryMediaKind::audio));
        auto* sheet = m_window->top<GalleryTrimSheet>();
        QVERIFY(sheet);
        QTRY_VERIFY(!sheet->isLoading());
        // With the runner's default 2000 ms probe, the range opens as the whole clip, 0 to 2000,
        // and the end label reads "00:02".
        QCOMPARE(sheet->rangeStart(), 0.0);
        QCOMPARE(sheet->rangeEnd(), 2000.0);
        QCOMPARE(sheet->endTimeText(), "00:02");

        // A 500 ms range is refused with a warning before ffmpeg is called, so the runner records
        // no calls.
        sheet->setSelectedRange(1500, 2000);
        UiTestKit::click(sheet->trimButton());
        QTRY_COMPARE(m_window->snackText(), "Please select a longer trim range.");
        QCOMPARE(m_window->snackColor(), kWarning);
        QVERIFY(m_runner->calls().isEmpty());

        m_runner->enqueue({.outputBytes = QByteArray("m4a"), .holdUntilReleased = true});
        // 1499 to 2000 is 501 ms, just over the refused length, so the trim starts.
        sheet->setSelectedRange(1499, 2000);
        m_window->host->hideCurrentSnackBar();
        UiTestKit::click(sheet->trimButton());
        QTRY_COMPARE(m_runner->runningIds().size(), 1);
        QVERIFY(sheet->isBusy());
        // While trimming, the trim button's label changes to "Trimming".
        QCOMPARE(sheet->trimButton()->label(), "Trimming");
        QVERIFY(!sheet->cancelButton()->trigger());
        QVERIFY(!sheet->slider()->isEnabled());
        // The selected range becomes a seek of 1.499 s and a duration of 0.501 s, both in
        // hh:mm:ss.zzz, placed before the input.
        QVERIFY(m_runner->calls().first().join(' ').startsWith(
            "-y -ss 00:00:01.499 -t 00:00:00.501 -i /m/song.m4a"));
        m_runner->release(m_runner->runningIds().first());
        QTRY_VERIFY(outcome->done);
        // The trimmed output keeps the input's ".m4a" extension. The success colour is awaited
        // because the snack bar comes after the outcome.
        QVERIFY(outcome->value && outcome->value->endsWith(".m4a"));
        QTRY_COMPARE(m_window->snackColor(), kSuccess);
    }

    // Tab stops at both thumbs of the range before it leaves the slider, both ways, and the
    // arrows move the thumb that has the focus.
    void tabReachesBothTrimThumbs() {
        auto outcome = UiTestKit::captureText(GalleryTrimSheet::show(m_window->window.get(), *m_runner,
                                                                     "/m/clip.mp4", GalleryMediaKind::video));
        auto* sheet = m_window->top<GalleryTrimSheet>();
        QTRY_VERIFY(!sheet->isLoading());
        GallerySlider* slider = sheet->slider();
        // Sends Tab, or Shift+Tab when forward is false, to whatever has focus. The QVERIFY inside
        // fails the test if nothing has focus.
        const auto tab = [](bool forward) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            QTest::keyClick(focused, Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        };
        // Tabs at most 20 times from wherever focus starts until it reaches the slider. The
        // comparison below fails if it never does.
        for (int i = 0; i < 20 && QApplication::focusWidget() != slider; ++i) {
            tab(true);
        }
        QCOMPARE(QApplication::focusWidget(), slider);
        QCOMPARE(slider->focusedThumb(), 0);
        tab(true);
        QCOMPARE(QApplication::focusWidget(), slider);
        QCOMPARE(slider->focusedThumb(), 1);
        // Left moves the focused end thumb from 2000 to 1980 ms, a 20 ms step, and leaves the
        // start thumb at 0.
        QTest::keyClick(slider, Qt::Key_Left);
        QCOMPARE(sheet->rangeStart(), 0.0);
        QCOMPARE(sheet->rangeEnd(), 1980.0);
        tab(true);
        // Tab past the end thumb leaves the slider and reaches the Cancel button, so Cancel comes
        // next in the tab order.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(sheet->cancelButton()));
        tab(false);
        QCOMPARE(QApplication::focusWidget(), slider);
        QCOMPARE(slider->focusedThumb(), 1);
        tab(false);
        QCOMPARE(QApplication::focusWidget(), slider);
        QCOMPARE(slider->focusedThumb(), 0);
        // Right moves the focused start thumb from 0 to 20 ms, the same 20 ms step.
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(sheet->rangeStart(), 20.0);
        // Shift+Tab from the start thumb leaves the slider backwards.
        tab(false);
        QVERIFY(QApplication::focusWidget() != slider);
    }

    // The thumb that has the keys stays theirs when the window goes to the background and
    // comes back, however the user chose it.
    void trimThumbSurvivesWindowActivation_data() {
        // How the user chooses the thumb, and the thumb (0 start, 1 end) that should then have the
        // keys.
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("thumb");
        QTest::newRow("start thumb by Tab") << "tab" << 0;
        QTest::newRow("end thumb by Tab twice") << "tab tab" << 1;
        QTest::newRow("end thumb by Shift+Tab") << "backtab" << 1;
        QTest::newRow("end thumb by mouse") << "click end" << 1;
        QTest::newRow("start thumb by mouse") << "click start" << 0;
    }
    void trimThumbSurvivesWindowActivation() {
        QFETCH(QString, choice);
        QFETCH(int, thumb);
        auto outcome = UiTestKit::captureText(GalleryTrimSheet::show(m_window->window.get(), *m_runner,
                                                                     "/m/clip.mp4", GalleryMediaKind::video));
        auto* sheet = m_window->top<GalleryTrimSheet>();
        QTRY_VERIFY(!sheet->isLoading());
        GallerySlider* slider = sheet->slider();
        // The window must be active before the thumb is chosen, because the test later deactivates
        // it and checks that the focus survives.
        QVERIFY(QTest::qWaitForWindowActive(m_window->window.get()));
        if (choice.startsWith(QLatin1String("click"))) {
            // The thumbs sit at the two ends of the track.
            const int x = choice.endsWith(QLatin1String("end")) ? slider->width() - 12 : 12;
            QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, slider->height() / 2));
        } else {
            // Backtab reaches the slider from behind, which must give the end thumb focus first.
            const bool forward = choice != QLatin1String("backtab");
            // Reach the slider from the side the choice enters it by.
            for (int i = 0; i < 20 && QApplication::focusWidget() != slider; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                                forward ? Qt::NoModifier : Qt::ShiftModifier);
            }
            if (choice == QLatin1String("tab tab")) {
                // From the start thumb, one more Tab inside the slider moves to the end thumb.
                QTest::keyClick(slider, Qt::Key_Tab);
            }
        }
        QCOMPARE(QApplication::focusWidget(), slider);
        QCOMPARE(slider->focusedThumb(), thumb);
        // The range before deactivating, so a later key can be shown to move only the chosen
        // thumb.
        const double start = sheet->rangeStart();
        const double end = sheet->rangeEnd();

        // A second top-level window is activated to send the harness window to the background,
        // then the harness window is activated again.
        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        m_window->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window->window.get()));

        QCOMPARE(QApplication::focusWidget(), slider);
        QCOMPARE(slider->focusedThumb(), thumb);
        if (choice == QLatin1String("tab tab")) {
            // The focus ring on the end thumb, as the user sees it when back.
            for (int width : ViewRows::widths()) {
                // At each width in the harness's row set, the end thumb must keep the focus
                // through the resize while the shot is taken.
                m_window->window->resize(width, 720);
                m_window->shot(QStringLiteral("gallery-trim-thumb-after-activation-%1.png").arg(width));
                QCOMPARE(slider->focusedThumb(), thumb);
            }
        }
        // The keys still move that thumb, and only it.
        QTest::keyClick(slider, thumb == 0 ? Qt::Key_End : Qt::Key_Home);
        // Example: with the start thumb focused on 0–2000, End gives a range of 2000–2000. The end
        // stays 2000 and the start becomes 2000.
        QCOMPARE(thumb == 0 ? sheet->rangeEnd() : sheet->rangeStart(), thumb == 0 ? end : start);
        QCOMPARE(thumb == 0 ? sheet->rangeStart() : sheet->rangeEnd(), thumb == 0 ? end : start);
    }

    void trimWithoutDuration() {
        // Every probe fails, so the sheet never learns the clip's length.
        m_runner->probeFailure = QStringLiteral("unreadable");
        auto outcome = UiTestKit::captureText(GalleryTrimSheet::show(m_window->window.get(), *m_runner,
                                                                     "/m/clip.mp4", GalleryMediaKind::video));
        auto* sheet = m_window->top<GalleryTrimSheet>();
        QTRY_VERIFY(!sheet->isLoading());
        QCOMPARE(m_window->snackText(), "Failed to load media: Exception: unreadable");
        QCOMPARE(m_window->snackColor(), kError);
        // Without a duration, the range ends at 1.0.
        QCOMPARE(sheet->rangeEnd(), 1.0);
        QVERIFY(sheet->trimButton()->trigger());  // enabled, but it does nothing
        // A short wait gives an asynchronous start the chance to reach the runner. The empty call
        // list then shows that none happened.
        QTest::qWait(20);
        QVERIFY(m_runner->calls().isEmpty());
        QVERIFY(!sheet->isBusy());
    }

    // Errors other than the exporter's own reach the user as the action sheet shows them.
    void trimOtherErrorIsShown() {
        auto outcome = UiTestKit::captureText(GalleryTrimSheet::show(m_window->window.get(), *m_runner,
                                                                     "/m/clip.mp4", GalleryMediaKind::video));
        auto* sheet = m_window->top<GalleryTrimSheet>();
        QTRY_VERIFY(!sheet->isLoading());
        // The probe succeeds but the ffmpeg start throws, which the trim sheet must report with
        // the action sheet's generic text.
        m_runner->startFailure = QStringLiteral("disk gone");
        UiTestKit::click(sheet->trimButton());
        QTRY_COMPARE(m_window->snackText(), "Error exporting media: Exception: disk gone");
        QCOMPARE(m_window->snackColor(), kError);
        QVERIFY(!sheet->isBusy());
        QVERIFY(!outcome->done);
    }

    void watermarkTextImage() {
        // A short text fits on one line narrower than 360, the width limit that the long-text case
        // below stays within.
        const GalleryWatermarkTextLayout one = GalleryWatermarkSheet::layoutText("Klipvane");
        QCOMPARE(one.lines, QStringList{"Klipvane"});
        QVERIFY(one.textSize.width() > 0 && one.textSize.width() < 360);
        const QImage image = GalleryWatermarkSheet::renderTextOverlay("Klipvane");
        // The overlay image is the text size plus 36 in width and 20 in height, rounded up. For
        // example, a text 100.4 wide and 18 tall gives a 137×38 image.
        QCOMPARE(image.size(), QSize(int(std::ceil(one.textSize.width() + 36)),
                                     int(std::ceil(one.textSize.height() + 20))));
        // The pill is black at 58 % and transparent outside its rounded corners.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        // 58% of 255 is 147.9, which rounds to the alpha of 148 read near the top centre of the
        // pill.
        QCOMPARE(image.pixelColor(image.width() / 2, 3).alpha(), 148);

        // Eight words of "watermark" are too long for one line. Layout gives two lines, ends the
        // second with "...", and doubles the one-line height.
        const QString longText = QString("watermark ").repeated(8).trimmed();
        const GalleryWatermarkTextLayout two = GalleryWatermarkSheet::layoutText(longText);
        QCOMPARE(two.lines.size(), 2);
        QVERIFY(two.lines.last().endsWith("..."));
        QVERIFY(two.textSize.width() <= 360);
        QCOMPARE(two.textSize.height(), one.textSize.height() * 2);
    }

    void watermarkSheetRun() {
        auto outcome = UiTestKit::captureText(
            GalleryWatermarkSheet::show(m_window->window.get(), *m_runner, "/m/clip.mov"));
        auto* sheet = m_window->top<GalleryWatermarkSheet>();
        QVERIFY(sheet);
        // A new watermark sheet selects the bottom-right position and labels it "Bottom Right".
        QCOMPARE(sheet->selectedPosition(), GalleryWatermarkPosition::bottomRight);
        QCOMPARE(sheet->positionLabelText(), "Bottom Right");

        // Only spaces: refused before anything starts.
        sheet->textField()->setFocus();
        // Three spaces are typed, so the trimmed text is empty and the run is refused with a
        // warning before ffmpeg.
        QTest::keyClicks(sheet->textField(), "   ");
        UiTestKit::click(sheet->actionButton());
        QTRY_COMPARE(m_window->snackText(), "Watermark text is required.");
        QCOMPARE(m_window->snackColor(), kWarning);
        QVERIFY(m_runner->calls().isEmpty());

        // At most 80 characters.
        sheet->textField()->clear();
        // Ninety characters are typed but the field keeps 80, and the counter shows "80/80".
        QTest::keyClicks(sheet->textField(), QString(90, QLatin1Char('a')));
        QCOMPARE(sheet->textField()->text().size(), 80);
        QCOMPARE(sheet->counterText(), "80/80");
        // The text has quotes and brackets. The arguments check below shows that it never appears
        // on the ffmpeg command line.
        sheet->textField()->setText("Klipvane 'quoted' [text]");

        UiTestKit::click(sheet->cells().first());
        QCOMPARE(sheet->selectedPosition(), GalleryWatermarkPosition::topLeft);
        QCOMPARE(sheet->positionLabelText(), "Top Left");

        m_runner->enqueue({.outputBytes = QByteArray("mov"), .holdUntilReleased = true});
        m_window->host->hideCurrentSnackBar();
        UiTestKit::click(sheet->actionButton());
        QTRY_COMPARE(m_runner->runningIds().size(), 1);
        QVERIFY(sheet->isBusy());
        QVERIFY(!sheet->textField()->isEnabled());
        // A click on another cell while busy leaves the position at top-left.
        UiTestKit::click(sheet->cells().last());
        QCOMPARE(sheet->selectedPosition(), GalleryWatermarkPosition::topLeft);
        const QStringList arguments = m_runner->calls().first();
        // The value after the first "-i" found at index 2 or later is read as the rendered
        // watermark picture's path.
        const QString png = arguments.at(arguments.indexOf("-i", 2) + 1);
        QVERIFY(QFileInfo(png).fileName().startsWith("watermark_"));
        QVERIFY(png.startsWith(AppPaths::temporaryDir()));
        QVERIFY(QFileInfo::exists(png));
        QVERIFY(!arguments.join(' ').contains("quoted"));  // the text never reaches ffmpeg
        // The top-left position becomes an overlay at x 40, y 40.
        QVERIFY(arguments.join(' ').contains("overlay=x='40':y='40'"));
        m_runner->release(m_runner->runningIds().first());
        QTRY_VERIFY(outcome->done);
        QVERIFY(outcome->value && QFileInfo(*outcome->value).fileName().startsWith("watermarked_"));
        // After success the picture file has been removed, and the output carries a "watermarked_"
        // prefix.
        QVERIFY(!QFileInfo::exists(png));
        QTRY_COMPARE(m_window->snackText(), "Watermark added successfully.");
    }

    // The 80-character limit and its counter count characters as the user sees them.
    void watermarkCounterCountsWhatTheUserSees() {
        auto outcome = UiTestKit::captureText(
            GalleryWatermarkSheet::show(m_window->window.get(), *m_runner, "/m/clip.mp4"));
        auto* sheet = m_window->top<GalleryWatermarkSheet>();
        QLineEdit* field = sheet->textField();
        field->setFocus();
        // Two inputs made of several code points each, plus a letter with a combining accent.
        // Together they must count as 3 on the counter.
        const QString thumbsUp = QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");  // with a skin tone
        const QString family =
            QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
        const QString accented = QStringLiteral("e\u0301");
        field->insert(thumbsUp + family + accented);
        QCOMPARE(sheet->counterText(), "3/80");
        // 3 + 77 fills the field to 80 as counted.
        field->insert(QString(77, QLatin1Char('a')));
        QCOMPARE(sheet->counterText(), "80/80");
        // Full: one more emoji is refused.
        field->insert(thumbsUp);
        QCOMPARE(sheet->counterText(), "80/80");
        QVERIFY(field->text().startsWith(thumbsUp + family + accented));
        QVERIFY(!field->text().endsWith(thumbsUp));
        // A longer text put into an emptied field keeps its first 80 characters.
        field->clear();
        // 100 copies are inserted into the empty field. Exactly the first 80 whole copies remain,
        // and none is split.
        field->insert(family.repeated(100));
        QCOMPARE(field->text(), family.repeated(80));
        QCOMPARE(sheet->counterText(), "80/80");
    }

    // Each position cell tells assistive tools its label and whether it is the chosen one.
    void watermarkCellsExposeTheirChosenState() {
        auto outcome = UiTestKit::captureText(
            GalleryWatermarkSheet::show(m_window->window.get(), *m_runner, "/m/clip.mp4"));
        auto* sheet = m_window->top<GalleryWatermarkSheet>();
        // Collects the accessible names of the cells whose state is checked. If any cell is
        // missing an interface or is not checkable, the result is {"not checkable"}.
        const auto checked = [&] {
            QStringList names;
            for (QWidget* cell : sheet->cells()) {
                QAccessibleInterface* node = QAccessible::queryAccessibleInterface(cell);
                if (!node || !node->state().checkable) {
                    return QStringList{"not checkable"};
                }
                if (node->state().checked) {
                    names << node->text(QAccessible::Name);
                }
            }
            return names;
        };
        QCOMPARE(checked(), QStringList{"Bottom Right"});
        UiTestKit::click(sheet->cells().first());
        QCOMPARE(checked(), QStringList{"Top Left"});
        // The Space key on the focused centre cell selects it, like a click. The accessible role
        // stays Button.
        sheet->cells().at(4)->setFocus();
        QTest::keyClick(sheet->cells().at(4), Qt::Key_Space);
        QCOMPARE(sheet->selectedPosition(), GalleryWatermarkPosition::center);
        QCOMPARE(checked(), QStringList{"Center"});
        QCOMPARE(QAccessible::queryAccessibleInterface(sheet->cells().at(4))->role(), QAccessible::Button);
    }

    // The hint is drawn at 13 px (smaller than the typed text) and the cursor in teal.
    void watermarkFieldHintAndCursor() {
        auto outcome = UiTestKit::captureText(
            GalleryWatermarkSheet::show(m_window->window.get(), *m_runner, "/m/clip.mp4"));
        auto* sheet = m_window->top<GalleryWatermarkSheet>();
        QLineEdit* field = sheet->textField();
        m_window->shot("gallery-watermark-field.png");
        // Renders the field alone onto white, so its pixels do not depend on the window behind it.
        const auto picture = [field] {
            QImage image(field->size(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            field->render(&image);
            return image;
        };
        // The hint's ink, in the hint colour, spans what Sora 13 needs, not what Sora 14 needs.
        const QImage empty = picture();
        int left = empty.width();
        int right = -1;
        for (int y = 0; y < empty.height(); ++y) {
            for (int x = 0; x < empty.width(); ++x) {
                const QColor c = empty.pixelColor(x, y);
                // Pixels whose blue exceeds red by more than 20 are taken as the hint colour.
                // Their leftmost and rightmost columns give the hint's drawn width.
                if (c.blue() - c.red() > 20) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        const QString hint = field->placeholderText();
        QVERIFY(!hint.isEmpty());
        const int at13 = QFontMetrics(AppTypography::sora(13).font()).boundingRect(hint).width();
        // The 14-px width is only printed in the failure message for comparison; the check uses
        // the 13-px width with a 3-pixel tolerance.
        const int at14 = QFontMetrics(AppTypography::sora(14, 600).font()).boundingRect(hint).width();
        QVERIFY2(right >= left && std::abs((right - left + 1) - at13) <= 3,
                 qPrintable(QString("%1 %2 %3").arg(right - left + 1).arg(at13).arg(at14)));

        field->setFocus();
        QTest::keyClicks(field, "Klip");
        const QImage typed = picture();
        int teal = 0;
        for (int y = 0; y < typed.height(); ++y) {
            for (int x = 0; x < typed.width(); ++x) {
                const QColor c = typed.pixelColor(x, y);
                // The channels here are those of kSuccess. At least 20 pixels near that colour
                // must appear once text is typed, showing the cursor.
                if (std::abs(c.red() - 0x4E) < 12 && std::abs(c.green() - 0xCD) < 12 &&
                    std::abs(c.blue() - 0xC4) < 12) {
                    ++teal;
                }
            }
        }
        QVERIFY2(teal >= 20, qPrintable(QString::number(teal)));
    }

    void watermarkFailureDeletesImage() {
        auto outcome = UiTestKit::captureText(
            GalleryWatermarkSheet::show(m_window->window.get(), *m_runner, "/m/clip.mp4"));
        auto* sheet = m_window->top<GalleryWatermarkSheet>();
        sheet->textField()->setText("hello");
        // No hold: the run fails at once with code 1, and the sheet keeps the typed text for
        // another try.
        m_runner->enqueue({.returnCode = 1, .logs = "Conversion failed!"});
        UiTestKit::click(sheet->actionButton());
        QTRY_VERIFY(!sheet->isBusy());
        QCOMPARE(m_window->snackText(), "Conversion failed!");
        QCOMPARE(m_window->snackColor(), kError);
        QCOMPARE(tempFiles(), QStringList());
        QCOMPARE(sheet->textField()->text(), "hello");
        QVERIFY(!outcome->done);
    }

    // The text picture is written into a full temporary folder: the run stops before FFmpeg
    // with the system's reason, and no picture is left.
    void watermarkTextOntoAFullDisk() {
        // A small file system is mounted over the temporary folder. Without permission to mount,
        // the test is skipped.
        SmallDisk disk(AppPaths::temporaryDir(), 64);
        if (!disk.isMounted()) {
            QSKIP("Mounting a small file system needs root");
        }
        // The disk is filled before the sheet writes its picture, so writing the watermark image
        // fails.
        QVERIFY(disk.fillUp());
        auto outcome = UiTestKit::captureText(
            GalleryWatermarkSheet::show(m_window->window.get(), *m_runner, "/m/clip.mp4"));
        auto* sheet = m_window->top<GalleryWatermarkSheet>();
        sheet->textField()->setText("hello");
        m_runner->enqueue({.outputBytes = QByteArray("mp4")});
        UiTestKit::click(sheet->actionButton());
        QTRY_VERIFY(!sheet->isBusy());
        QVERIFY2(m_window->snackText().endsWith("No space left on device"),
                 qPrintable(m_window->snackText()));
        QCOMPARE(m_window->snackColor(), kError);
        // Writing the picture fails before start, so the runner records no call.
        QVERIFY(m_runner->calls().isEmpty());
        // Only the entry named "filler" remains, so the failed picture was not left behind.
        QCOMPARE(tempFiles(), QStringList{"filler"});
        QVERIFY(!outcome->done);
    }

    // Every sheet ends a run the same way: the success closes it with the path, the exporter's
    // failures keep it open with their message (amber when cancelled), any other error shows
    // the catalogue's export error; the busy lock is lifted and no file is left behind.
    void runOutcomes_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QColor>("color");
        // The three sheets line up with their success texts by index. Each sheet gets all five
        // ends.
        const QStringList sheets{"action", "trim", "watermark"};
        const QStringList successes{"Media converted successfully.", "Media trimmed successfully.",
                                    "Watermark added successfully."};
        for (int i = 0; i < sheets.size(); ++i) {
            const QByteArray name = sheets[i].toLatin1();
            QTest::addRow("%s success", name.constData())
                << sheets[i] << "success" << successes[i] << kSuccess;
            QTest::addRow("%s ffmpeg failed", name.constData()) << sheets[i] << "failed"
                                                                << "Conversion failed!" << kError;
            QTest::addRow("%s cancelled", name.constData()) << sheets[i] << "cancelled"
                                                            << "Export canceled." << kWarning;
            // A run that succeeds but writes no bytes counts as a failure, with its own message.
            QTest::addRow("%s empty output", name.constData())
                << sheets[i] << "empty"
                << "Export finished, but output file is empty." << kError;
            QTest::addRow("%s other error", name.constData())
                << sheets[i] << "other"
                << "Error exporting media: Exception: disk gone" << kError;
        }
    }
    void runOutcomes() {
        QFETCH(QString, which);
        QFETCH(QString, end);
        QFETCH(QString, message);
        QFETCH(QColor, color);
        if (end == "success") {
            m_runner->enqueue({.outputBytes = QByteArray("media")});
        } else if (end == "failed") {
            // The leading spaces and trailing newline in the log are expected to be trimmed, since
            // the message compared is "Conversion failed!".
            m_runner->enqueue({.returnCode = 1, .logs = "  Conversion failed!\n"});
        } else if (end == "cancelled") {
            // A held run with no bytes. The test cancels it through the runner, and the sheet must
            // report "Export canceled." in amber.
            m_runner->enqueue({.holdUntilReleased = true});
        } else if (end == "empty") {
            m_runner->enqueue({.outputBytes = QByteArray()});
        } else {
            // Nothing is queued; start throws, so no session ever runs.
            m_runner->startFailure = QStringLiteral("disk gone");
        }
        OpenSheet open = openSheet(which, *m_window, *m_runner);
        QVERIFY(open.sheet);
        open.run();
        if (end == "cancelled") {
            QTRY_COMPARE(m_runner->runningIds().size(), 1);
            QVERIFY(open.busy());
            // The runner's cancel is the sheet's own stop path here, unlike the outside stop with
            // code 255 that failureKeepsSheetOpen treats as a failure.
            m_runner->cancel(m_runner->runningIds().first());
        }
        QTRY_COMPARE(m_window->snackText(), message);
        QCOMPARE(m_window->snackColor(), color);
        if (end == "success") {
            QTRY_VERIFY(open.outcome->done);
            QVERIFY(open.outcome->value && QFileInfo::exists(*open.outcome->value));
            // After success, the temporary folder holds only the output file.
            QCOMPARE(tempFiles(), QStringList{QFileInfo(*open.outcome->value).fileName()});
            return;
        }
        QVERIFY(!open.busy());
        QVERIFY(!open.outcome->done);
        // Every failure ends idle with the same sheet still on top and no files left.
        QCOMPARE(m_window->topContent(), open.sheet);
        QCOMPARE(tempFiles(), QStringList());
    }

    // Escape is the sheets' back navigation: it closes an idle sheet with nothing and is
    // refused while a run is going.
    void escapeClosesIdleSheets_data() {
        QTest::addColumn<QString>("which");
        QTest::newRow("action") << "action";
        QTest::newRow("trim") << "trim";
        QTest::newRow("watermark") << "watermark";
    }
    void escapeClosesIdleSheets() {
        QFETCH(QString, which);
        m_runner->enqueue({.outputBytes = QByteArray("media"), .holdUntilReleased = true});
        OpenSheet open = openSheet(which, *m_window, *m_runner);
        QVERIFY(open.sheet);
        open.run();
        QTRY_COMPARE(m_runner->runningIds().size(), 1);
        // Escape goes first to the focused widget, or to the sheet if nothing has focus, and then
        // straight to the sheet. Both must be refused while busy.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : open.sheet,
                        Qt::Key_Escape);
        QTest::keyClick(open.sheet, Qt::Key_Escape);
        QCOMPARE(m_window->topContent(), open.sheet);
        // Releasing the held run lets it succeed, which closes the sheet with a path.
        m_runner->release(m_runner->runningIds().first());
        QTRY_VERIFY(open.outcome->done);
        m_window->host->hideCurrentSnackBar();

        // A fresh sheet of the same kind is opened, idle this time. For trim, loading must end
        // before Escape so the test covers the idle state.
        open = openSheet(which, *m_window, *m_runner);
        QVERIFY(open.sheet);
        if (which == "trim") {
            QTRY_VERIFY(!static_cast<GalleryTrimSheet*>(open.sheet)->isLoading());
        }
        // As a user presses it: to whatever holds the focus in the window.
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : m_window->window.get(), Qt::Key_Escape);
        QTRY_VERIFY(open.outcome->done);
        QCOMPARE(open.outcome->value, std::nullopt);
    }

    // Every sheet while its run goes, at the three window widths in both themes, for looking
    // at: options and Cancel faded, the action's spinner in full colour.
    void renderBusy_data() { ViewRows::addWidthThemeRows(); }
    void renderBusy() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        // Replaces the window with one of the row's width and theme. Assigning destroys the
        // previous window.
        m_window = ViewHarness::shown(QSize(width, 720), dark);
        const QString suffix = QString("-busy-%1-%2.png").arg(width).arg(ViewRows::themeName(dark));
        for (const QString& which : QStringList{"action", "trim", "watermark"}) {
            // Each sheet's run fails with code 1 after release. The sheet stays open, so it is
            // closed through the overlay host before the next sheet opens.
            m_runner->enqueue({.returnCode = 1, .holdUntilReleased = true});
            OpenSheet open = openSheet(which, *m_window, *m_runner);
            QVERIFY(open.sheet);
            open.run();
            QTRY_COMPARE(m_runner->runningIds().size(), 1);
            // The shot is taken while the held run is still going, so it shows the busy look.
            m_window->shot("gallery-" + which + suffix);
            m_runner->release(m_runner->runningIds().first());
            QTRY_VERIFY(!open.busy());
            m_window->host->hideCurrentSnackBar();
            OverlayHost::pop(m_window->topContent());
            QTRY_VERIFY(open.outcome->done);
        }
    }

    // The sheets at the three window widths, in both themes, for looking at.
    void render_data() { ViewRows::addWidthThemeRows(); }
    void render() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        m_window = ViewHarness::shown(QSize(width, 720), dark);
        // Suffix such as "-640-light.png"; every sheet's shot in this row shares it.
        const QString suffix = QString("-%1-%2.png").arg(width).arg(dark ? "dark" : "light");
        QWidget* context = m_window->window.get();
        // A name long enough to need two lines in the sheet's card.
        const QString longName = "/m/a very long file name that will need two lines to show in the card.mp4";
        auto convert = UiTestKit::captureText(
            GalleryMediaActionSheet::showConvert(context, *m_runner, longName, GalleryMediaKind::video));
        QVERIFY(m_window->top<GalleryMediaActionSheet>());
        m_window->shot("gallery-convert" + suffix);
        OverlayHost::pop(m_window->topContent());
        QTRY_VERIFY(convert->done);
        auto compress = UiTestKit::captureText(GalleryMediaActionSheet::showCompress(
            context, *m_runner, "/m/song.flac", GalleryMediaKind::audio));
        m_window->shot("gallery-compress" + suffix);
        OverlayHost::pop(m_window->topContent());
        QTRY_VERIFY(compress->done);
        auto remove = UiTestKit::captureText(
            GalleryMediaActionSheet::showRemoveAudio(context, *m_runner, "/m/clip.mkv"));
        m_window->shot("gallery-remove-audio" + suffix);
        OverlayHost::pop(m_window->topContent());
        QTRY_VERIFY(remove->done);
        m_runner->durationMs = 3723000;
        auto trim = UiTestKit::captureText(
            GalleryTrimSheet::show(context, *m_runner, "/m/clip.mp4", GalleryMediaKind::video));
        QTRY_VERIFY(!m_window->top<GalleryTrimSheet>()->isLoading());
        // On the 1 h 2 min 3 s clip, a range from 61000 ms to 3000000 ms shows long times in the
        // labels.
        m_window->top<GalleryTrimSheet>()->setSelectedRange(61000, 3000000);
        m_window->shot("gallery-trim" + suffix);
        OverlayHost::pop(m_window->topContent());
        QTRY_VERIFY(trim->done);
        auto watermark =
            UiTestKit::captureText(GalleryWatermarkSheet::show(context, *m_runner, "/m/clip.webm"));
        m_window->top<GalleryWatermarkSheet>()->textField()->setText("© Klipvane");
        const QImage image = m_window->shot("gallery-watermark" + suffix);
        // The shot must have produced an image.
        QVERIFY(!image.isNull());
        OverlayHost::pop(m_window->topContent());
        QTRY_VERIFY(watermark->done);
        const QString dir = qEnvironmentVariable("KLIPVANE_SCREENSHOT_DIR");
        // Only when a screenshot folder is given by environment, and only in the 640 light row, a
        // long text overlay is also saved as a PNG.
        if (!dir.isEmpty() && width == 640 && !dark) {
            GalleryWatermarkSheet::renderTextOverlay(
                "Klipvane watermark text that needs more than two lines at "
                "three hundred and sixty pixels")
                .save(dir + "/gallery-watermark-png.png");
        }
    }
};

// Creates the application object and runs every private slot above as a test, with the data
// functions feeding their rows. The moc include is needed because the test class with Q_OBJECT is
// declared in this .cpp file.
QTEST_MAIN(TestGallerySheets)
#include "tst_sheets.moc"
