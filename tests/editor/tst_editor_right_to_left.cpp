/*
 * Builds the audio and video editor pages on fake ffmpeg runners and scripted players, switches
 * the window to Arabic, and checks where widgets lie once mapped into window coordinates. Each
 * check adds to a Faults collection instead of stopping the test, so one run reports every
 * misplaced widget; the test fails only at its end, through a single QVERIFY2 on whether the
 * collection is empty. The helpers above the class hold the checks shared by both editors, and
 * openAudioEditor holds the audio page's setup shared by two tests. Screenshots are taken through
 * the harness after each arrangement settles.
 */
#include <QComboBox>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "editor_fakes.h"
#include "features/editor/domain/audio_export_plan.h"
#include "features/editor/domain/video_export_command.h"
#include "features/editor/presentation/pages/audio_editor_page.h"
#include "features/editor/presentation/pages/video_editor_page.h"
#include "features/editor/presentation/widgets/editor_controls.h"
#include "features/editor/presentation/widgets/video_editor_watermark_state.h"
#include "features/editor/presentation/widgets/watermark_card.h"
#include "features/editor/presentation/widgets/watermark_preview_layer.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/holdable_button.h"
#include "infrastructure/shared/views/text_editing_controller.h"
#include "infrastructure/shared/views/trim_fine_tune_row.h"
#include "infrastructure/shared/views/trim_track_view.h"
#include "l10n/app_localizations.h"
#include "support/direction_checks.h"
#include "support/fake_ffmpeg_runner.h"
#include "support/fake_media_players.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"

using DirectionChecks::boxIn;
using DirectionChecks::Faults;
using DirectionChecks::inkIn;
using DirectionChecks::span;

namespace {
// The fine-tune row under a trim track: "- Start +" then "- End +", from the left.
void checkFineTune(Faults& faults, TrimFineTuneRow* row, const QWidget* root) {
    // Every rectangle is mapped into root's coordinates, so buttons with different parents compare
    // on one horizontal axis.
    const QRect startMinus = boxIn(row->startMinus(), root);
    const QRect startPlus = boxIn(row->startPlus(), root);
    const QRect endMinus = boxIn(row->endMinus(), root);
    const QRect endPlus = boxIn(row->endPlus(), root);
    // Stacked, the start pair and the end pair sit on separate lines, so only the order inside
    // each pair can be checked; on one line all four must run left to right, even in a
    // right-to-left layout.
    if (row->isStacked()) {
        faults.expectLeftToRight({startMinus, startPlus}, QStringLiteral("start minus, plus"));
        faults.expectLeftToRight({endMinus, endPlus}, QStringLiteral("end minus, plus"));
    } else {
        faults.expectLeftToRight({startMinus, startPlus, endMinus, endPlus},
                                 QStringLiteral("fine-tune start minus, plus, end minus, plus"));
    }
}

// The compression scale: "Best quality" left of "Smallest file", and the knob at "Off" under
// the first.
void checkScale(Faults& faults, QWidget* editor, EditorSlider* slider, const QWidget* root) {
    // Found by object name; a QVERIFY failing here returns from this helper only, and the test is
    // already marked failed.
    auto* best = editor->findChild<AppText*>(QStringLiteral("compressionBestQuality"));
    auto* smallest = editor->findChild<AppText*>(QStringLiteral("compressionSmallestFile"));
    QVERIFY(best && smallest && slider);
    // The knob check below only holds at Off, so the slider's starting value of 0 is asserted
    // first.
    QCOMPARE(slider->value(), 0.0);
    // Compared by centre, so the two labels' different widths don't decide the order.
    const QRect bestInk = inkIn(best, root);
    const QRect smallestInk = inkIn(smallest, root);
    faults.expect(
        bestInk.center().x() < smallestInk.center().x(),
        QStringLiteral("best quality at %1, smallest file at %2").arg(span(bestInk), span(smallestInk)));
    // knobCentre is in the slider's own coordinates; mapTo moves it into root's so it can be set
    // against the label's rectangle, with 10 px of slack on the label's left.
    const int knob = slider->mapTo(root, slider->knobCentre().toPoint()).x();
    faults.expect(
        knob >= bestInk.left() - 10 && knob <= bestInk.right(),
        QStringLiteral("the knob at Off is at %1, best quality at %2").arg(knob).arg(span(bestInk)));
}

// The chips of a wrap start at the reading side: in Arabic the first is the rightmost of its
// row.
void checkChipsFromTheRight(Faults& faults, const QList<QWidget*>& chips, const QWidget* root) {
    // Only the first two chips are compared, and equal tops make sure they share a row; in
    // right-to-left the second must then lie left of the first.
    QVERIFY(chips.size() >= 2 && chips[0] && chips[1]);
    const QRect first = boxIn(chips[0], root);
    const QRect second = boxIn(chips[1], root);
    QCOMPARE(first.top(), second.top());
    faults.expectLeftToRight({second, first}, QStringLiteral("format chips: the second, the first"));
}
}  // namespace

// The editors in Arabic, checked by where things lie: media time runs left to right (the trim
// track, its times and fine-tune buttons, the transport, the compression scale with its end
// labels), a watermark position shows the video's frame as it is, chips start at the reading
// side, and centred labels stay centred. Each test names every fault it finds. With
// KLIPVANE_SCREENSHOT_DIR set, each arrangement is also written there as a PNG.
class EditorRightToLeftTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Paths inside m_dir, filled in initTestCase and shared by every test.
    QString m_video;
    QString m_audio;

    // The audio page gets only a runner and a fake player factory; its close callback finishes at
    // once and its back-handler registration is empty, so nothing here reacts to leaving.
    AudioEditorPage* openAudioEditor(ViewHarness& harness, FakeFFmpegRunner& runner) {
        AudioEditorServices services;
        services.ffmpeg = &runner;
        services.createPlayer = FakeAudioPreviewPlayer::factory();
        auto* page = new AudioEditorPage(
            m_audio, false, [](std::optional<EditorOutput>) -> QCoro::Task<> { co_return; }, {}, services);
        harness.setPage(page);
        return page;
    }

private Q_SLOTS:
    // UiTestKit and the view settings are set up before any page is built, and m_dir must be valid
    // before paths are derived from it.
    void initTestCase() {
        UiTestKit::init();
        prepareViewTests();
        QVERIFY(m_dir.isValid());
        m_video = m_dir.filePath(QStringLiteral("holiday.mp4"));
        m_audio = m_dir.filePath(QStringLiteral("song.mp3"));
        for (const QString& path : {m_video, m_audio}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Each file is 300,000 bytes so both paths exist and are non-empty when a page opens
            // them.
            file.write(QByteArray(300'000, 'a'));
        }
    }
    // The view preparation runs again after each test, so a language or theme left by one test
    // does not reach the next.
    void cleanup() { prepareViewTests(); }

    // Rows for widths 640 and 960, each in both themes.
    void videoEditor_data() { ViewRows::addWidthThemeRows(" ", {640, 960}); }
    void videoEditor() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        FakeFFmpegRunner runner;
        ViewHarness harness(QSize(width, 720));
        harness.useTheme(dark);
        QWidget* window = harness.window.get();
        // The language is switched before the page exists, and the page's layout direction is
        // asserted right-to-left further down.
        DirectionChecks::useLanguage(window, QStringLiteral("ar"));
        VideoEditorServices services;
        services.ffmpeg = &runner;
        // A scripted player from the editor fakes; the page waits for it below through
        // isVideoInitialized.
        services.createVideoController = ScriptedVideoController::factory(75678);
        const QString docs = m_dir.filePath(QStringLiteral("docs"));
        // Documents and temporary folders are one directory, and the clock is fixed at 1, so
        // nothing depends on the real time.
        services.documentsFolder = [docs] { return docs; };
        services.temporaryFolder = [docs] { return docs; };
        services.currentTimeMs = [] { return qint64(1); };
        auto* page = new VideoEditorPage(m_video, false, {}, {}, services);
        harness.setPage(page);
        QTRY_VERIFY(page->isVideoInitialized());
        // A range well inside the length keeps the two trim handles apart, so their order can be
        // read.
        page->setTrimRange(2000, 64000);
        settleViews();
        QCOMPARE(page->layoutDirection(), Qt::RightToLeft);
        const QString suffix = QStringLiteral("-%1-%2.png").arg(width).arg(ViewRows::themeName(dark));
        harness.shot(QStringLiteral("rtl-video-editor") + suffix);
        Faults faults;

        // The track's start handle at the left, and the fine-tune row in its order beneath.
        TrimTrackView* track = page->trimTrack();
        // The handle rectangles are in the track's coordinates; shifting them by the track's
        // origin in the window puts them on the same axis as the other boxes.
        const QPoint trackAt = track->mapTo(window, QPoint(0, 0));
        faults.expectLeftToRight({track->startHandleRect().toRect().translated(trackAt),
                                  track->endHandleRect().toRect().translated(trackAt)},
                                 QStringLiteral("trim handles"));
        checkFineTune(faults, page->fineTuneRow(), window);
        // The start's minus must lie left of the track's centre: the start's fine-tune sits under
        // the track's start, which stays at the left in Arabic.
        const QRect startMinus = boxIn(page->fineTuneRow()->startMinus(), window);
        faults.expect(
            startMinus.left() < boxIn(track, window).center().x(),
            QStringLiteral("the start's minus at %1 is not under the track's start").arg(span(startMinus)));

        checkScale(faults, page, page->findChild<EditorSlider*>(QStringLiteral("compressionSlider")), window);

        QList<QWidget*> chips;
        // One chip per export format, found by the "formatChip_" prefix and the format's key; the
        // extension is not needed here.
        for (const auto& [key, extension] : VideoExportCommand::formats()) {
            Q_UNUSED(extension);
            chips << page->findChild<QWidget*>(QStringLiteral("formatChip_") + key);
        }
        checkChipsFromTheRight(faults, chips, window);

        // The bar's labels centred on their buttons, "Upload watermark image" in its tile.
        for (const char* name : {"editorLeftButton", "editorExportButton"}) {
            auto* button = page->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(button, name);
            auto* label = button->findChild<AppText*>(QStringLiteral("actionLabel"));
            QVERIFY2(label, name);
            faults.expectCentredOn(label, boxIn(button, window), window, QString::fromLatin1(name));
        }
        const AppLocalizations& l10n = AppLocalizations::of(page);
        // The tile is found by type and its upload label by comparing every text with the
        // localized string, so a later match replaces an earlier one.
        auto* tile = page->findChild<WatermarkImageTile*>();
        QVERIFY(tile);
        AppText* upload = nullptr;
        for (AppText* text : tile->findChildren<AppText*>()) {
            if (text->text() == l10n.editorUploadWatermarkImage()) {
                upload = text;
            }
        }
        QVERIFY(upload);
        faults.expectCentredOn(upload, boxIn(tile, window), window, QStringLiteral("upload watermark image"));

        // "Bottom Right" chosen in the list: the list names it and the watermark sits at the
        // bottom right of the video.
        page->watermarkTextController()->setText(QStringLiteral("Klipvane"));
        auto* card = page->findChild<WatermarkCard*>();
        QVERIFY(card);
        QComboBox* positions = card->positionList();
        // The list's index for bottomRight is taken as its position in kAllWatermarkPositions,
        // which the list is expected to follow.
        const int bottomRight = int(std::find(kAllWatermarkPositions.begin(), kAllWatermarkPositions.end(),
                                              WatermarkPosition::bottomRight) -
                                    kAllWatermarkPositions.begin());
        positions->setCurrentIndex(bottomRight);
        // setCurrentIndex alone does not emit activated in Qt, so the signal is emitted by hand to
        // run the card's handler as a user's choice would.
        Q_EMIT positions->activated(bottomRight);
        settleViews();
        QCOMPARE(page->watermarkState()->watermark().position, WatermarkPosition::bottomRight);
        QCOMPARE(positions->currentText(), watermarkPositionLabel(WatermarkPosition::bottomRight, l10n));
        auto* box = page->findChild<WatermarkPreviewBox*>();
        QVERIFY(box && box->isVisible());
        // The preview box's parent is the video's frame; the mark must lie right of and below the
        // frame's centre, since a position is not mirrored in Arabic.
        const QRect frame = boxIn(box->parentWidget(), window);
        const QRect mark = boxIn(box, window);
        faults.expect(mark.left() > frame.center().x() && mark.top() > frame.center().y(),
                      QStringLiteral("the watermark at %1 is not at the bottom right of the video at %2")
                          .arg(span(mark), span(frame)));
        harness.shot(QStringLiteral("rtl-video-editor-watermark") + suffix);
        // The lower cards, to look at.
        auto* options = qobject_cast<QScrollArea*>(page->optionsPanel());
        QVERIFY(options);
        options->ensureWidgetVisible(card, 0, 0);
        harness.shot(QStringLiteral("rtl-video-editor-watermark-card") + suffix);
        // Scrolled to the maximum so the last cards appear in the final shot.
        options->verticalScrollBar()->setValue(options->verticalScrollBar()->maximum());
        harness.shot(QStringLiteral("rtl-video-editor-lower") + suffix);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.text()));
    }

    void audioEditor_data() { ViewRows::addWidthThemeRows(" ", {640, 960}); }
    void audioEditor() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        FakeFFmpegRunner runner;
        ViewHarness harness(QSize(width, 720));
        harness.useTheme(dark);
        QWidget* window = harness.window.get();
        DirectionChecks::useLanguage(window, QStringLiteral("ar"));
        AudioEditorPage* page = openAudioEditor(harness, runner);
        QTRY_VERIFY(page->isAudioInitialized());
        // A range inside the player's length, so the start, position and end times differ.
        page->setTrimRange(300, 1600);
        settleViews();
        QCOMPARE(page->layoutDirection(), Qt::RightToLeft);
        const QString suffix = QStringLiteral("-%1-%2.png").arg(width).arg(ViewRows::themeName(dark));
        harness.shot(QStringLiteral("rtl-audio-editor") + suffix);
        Faults faults;

        // The times under the track: the start under its start (the left), then the position,
        // then the end.
        TrimTrackView* track = page->trimTrack();
        QList<QRect> times;
        // The times are looked up by object name in reading order; the start time must also begin
        // within 20 px of the track's left edge.
        for (const char* name : {"audioTrimStartTime", "audioTrimPositionTime", "audioTrimEndTime"}) {
            auto* time = page->findChild<AppText*>(QString::fromLatin1(name));
            QVERIFY2(time, name);
            times << inkIn(time, window);
        }
        faults.expectLeftToRight(times, QStringLiteral("start, position and end times"));
        faults.expect(
            times.first().left() < boxIn(track, window).left() + 20,
            QStringLiteral("the start time at %1 is not under the track's start").arg(span(times.first())));
        checkFineTune(faults, page->fineTuneRow(), window);

        // Back ten seconds, play, forward ten seconds.
        QList<QRect> transport;
        // The transport buttons are found by name and must run left to right whatever the
        // language.
        for (const char* name : {"audioBack10", "audioPlay", "audioForward10"}) {
            auto* button = page->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(button, name);
            transport << boxIn(button, window);
        }
        faults.expectLeftToRight(transport, QStringLiteral("back, play, forward"));

        checkScale(faults, page, page->findChild<EditorSlider*>(QStringLiteral("audioCompressionSlider")),
                   window);

        QList<QWidget*> chips;
        // Audio chips are named "audioFormat" followed by the format's key.
        for (const AudioExportPlan::AudioFormat& format : AudioExportPlan::formats()) {
            chips << page->findChild<QWidget*>(QStringLiteral("audioFormat") + format.key);
        }
        checkChipsFromTheRight(faults, chips, window);

        // Here each button's first AppText child is taken as its label.
        for (QWidget* button : {page->leftButton(), page->exportButton()}) {
            auto* label = button->findChild<AppText*>();
            QVERIFY(label);
            faults.expectCentredOn(label, boxIn(button, window), window, button->objectName());
        }
        // The lower cards, to look at.
        if (auto* options = page->findChild<QScrollArea*>(QStringLiteral("audioEditorOptions"))) {
            options->verticalScrollBar()->setValue(options->verticalScrollBar()->maximum());
            harness.shot(QStringLiteral("rtl-audio-editor-lower") + suffix);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.text()));
    }

    // Back in English nothing stays mirrored: the chips start at the left again, and the
    // times and the bar's labels are where they are in Arabic.
    void backToEnglish() {
        FakeFFmpegRunner runner;
        ViewHarness harness(QSize(720, 720));
        QWidget* window = harness.window.get();
        // Arabic first and English after the page has initialized, so anything mirrored while in
        // Arabic would show up here.
        DirectionChecks::useLanguage(window, QStringLiteral("ar"));
        AudioEditorPage* page = openAudioEditor(harness, runner);
        QTRY_VERIFY(page->isAudioInitialized());
        DirectionChecks::useLanguage(window, QStringLiteral("en"));
        settleViews();
        harness.shot(QStringLiteral("rtl-audio-editor-back-to-english.png"));
        Faults faults;
        QList<QRect> chips;
        for (const AudioExportPlan::AudioFormat& format : AudioExportPlan::formats()) {
            // The chip lookup is not checked for null before boxIn is called.
            chips << boxIn(page->findChild<QWidget*>(QStringLiteral("audioFormat") + format.key), window);
        }
        // Only the first two chips are compared, now with the first at the left.
        faults.expectLeftToRight(chips.mid(0, 2), QStringLiteral("format chips in English"));
        faults.expectLeftToRight(
            {inkIn(page->findChild<AppText*>(QStringLiteral("audioTrimStartTime")), window),
             inkIn(page->findChild<AppText*>(QStringLiteral("audioTrimEndTime")), window)},
            QStringLiteral("start and end times in English"));
        for (QWidget* button : {page->leftButton(), page->exportButton()}) {
            faults.expectCentredOn(button->findChild<AppText*>(), boxIn(button, window), window,
                                   button->objectName());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.text()));
    }
};

QTEST_MAIN(EditorRightToLeftTest)
#include "tst_editor_right_to_left.moc"
