#include <QComboBox>
#include <QFile>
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

namespace {
// The box of what `widget` paints, in `root`'s coordinates.
QRect inkIn(QWidget* widget, const QWidget* root) {
    return DirectionChecks::inkBox(widget).translated(widget->mapTo(root, QPoint(0, 0)));
}

QString describe(const QRect& a, const QRect& b) {
    return QStringLiteral("%1..%2 vs %3..%4").arg(a.left()).arg(a.right()).arg(b.left()).arg(b.right());
}

// Each box lies wholly left of the next one.
void expectLeftToRight(const QList<QRect>& boxes, const char* what) {
    for (int i = 0; i + 1 < boxes.size(); ++i) {
        QVERIFY2(boxes[i].right() < boxes[i + 1].left(),
                 qPrintable(QString::fromLatin1(what) + QLatin1Char(' ') + describe(boxes[i], boxes[i + 1])));
    }
}

// The painted text of `label` is centred on `box` (a button's face) within a few pixels.
void expectCentredOn(QWidget* label, const QRect& box, const QWidget* root, const char* what) {
    const QRect ink = inkIn(label, root);
    QVERIFY2(!ink.isEmpty(), what);
    const int off = ink.center().x() - box.center().x();
    QVERIFY2(std::abs(off) <= 6,
             qPrintable(QString::fromLatin1(what) + QStringLiteral(" is %1 px off centre").arg(off)));
}

// The fine-tune row under a trim track: "- Start +" then "- End +", from the left.
void expectFineTuneLeftToRight(TrimFineTuneRow* row, const QWidget* root) {
    if (row->isStacked()) {
        expectLeftToRight({boxIn(row->startMinus(), root), boxIn(row->startPlus(), root)},
                          "start minus, plus");
        expectLeftToRight({boxIn(row->endMinus(), root), boxIn(row->endPlus(), root)}, "end minus, plus");
        return;
    }
    expectLeftToRight({boxIn(row->startMinus(), root), boxIn(row->startPlus(), root),
                       boxIn(row->endMinus(), root), boxIn(row->endPlus(), root)},
                      "fine-tune buttons");
}

// The compression scale: "Best quality" left of "Smallest file", and the knob at "Off" under
// the first.
void expectScaleLeftToRight(QWidget* editor, EditorSlider* slider, const QWidget* root) {
    auto* best = editor->findChild<AppText*>(QStringLiteral("compressionBestQuality"));
    auto* smallest = editor->findChild<AppText*>(QStringLiteral("compressionSmallestFile"));
    QVERIFY(best && smallest && slider);
    const QRect bestInk = inkIn(best, root);
    const QRect smallestInk = inkIn(smallest, root);
    QVERIFY2(bestInk.center().x() < smallestInk.center().x(), qPrintable(describe(bestInk, smallestInk)));
    QCOMPARE(slider->value(), 0.0);
    const int knob = slider->mapTo(root, slider->knobCentre().toPoint()).x();
    QVERIFY2(
        knob >= bestInk.left() - 10 && knob <= bestInk.right(),
        qPrintable(QStringLiteral("knob at %1, best quality at ").arg(knob) + describe(bestInk, bestInk)));
}

// The chips of a wrap start at the reading side: in Arabic the first is the rightmost of its row.
void expectChipsFromTheRight(const QList<QWidget*>& chips, const QWidget* root) {
    QVERIFY(chips.size() >= 2);
    const QRect first = boxIn(chips[0], root);
    const QRect second = boxIn(chips[1], root);
    QCOMPARE(first.top(), second.top());
    QVERIFY2(second.right() < first.left(), qPrintable(describe(second, first)));
}
}  // namespace

// The editors in Arabic, checked by where things lie: media time runs left to right (the trim
// track, its times and fine-tune buttons, the transport, the compression scale with its end
// labels), a watermark position shows the video's frame as it is, chips start at the reading
// side, and centred labels stay centred. With KLIPVANE_SCREENSHOT_DIR set, each arrangement
// is also written there as a PNG.
class EditorRightToLeftTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_video;
    QString m_audio;

private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        prepareViewTests();
        QVERIFY(m_dir.isValid());
        m_video = m_dir.filePath(QStringLiteral("holiday.mp4"));
        m_audio = m_dir.filePath(QStringLiteral("song.mp3"));
        for (const QString& path : {m_video, m_audio}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(300'000, 'a'));
        }
    }
    void cleanup() { prepareViewTests(); }

    void videoEditor_data() { ViewRows::addWidthThemeRows(" ", {640, 960}); }
    void videoEditor() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        FakeFFmpegRunner runner;
        ViewHarness harness(QSize(width, 720));
        harness.useTheme(dark);
        QWidget* window = harness.window.get();
        DirectionChecks::useLanguage(window, QStringLiteral("ar"));
        VideoEditorServices services;
        services.ffmpeg = &runner;
        services.createVideoController = ScriptedVideoController::factory(75678);
        const QString docs = m_dir.filePath(QStringLiteral("docs"));
        services.documentsFolder = [docs] { return docs; };
        services.temporaryFolder = [docs] { return docs; };
        services.currentTimeMs = [] { return qint64(1); };
        auto* page = new VideoEditorPage(m_video, false, {}, {}, services);
        harness.setPage(page);
        QTRY_VERIFY(page->isVideoInitialized());
        page->setTrimRange(2000, 64000);
        settleViews();
        QCOMPARE(page->layoutDirection(), Qt::RightToLeft);
        const QString suffix = QStringLiteral("-%1-%2.png").arg(width).arg(ViewRows::themeName(dark));
        harness.shot(QStringLiteral("rtl-video-editor") + suffix);

        // The track's start handle at the left, and the fine-tune row in its order beneath.
        TrimTrackView* track = page->trimTrack();
        const QRect startHandle =
            track->startHandleRect().toRect().translated(track->mapTo(window, QPoint()));
        const QRect endHandle = track->endHandleRect().toRect().translated(track->mapTo(window, QPoint()));
        expectLeftToRight({startHandle, endHandle}, "trim handles");
        expectFineTuneLeftToRight(page->fineTuneRow(), window);
        QVERIFY(boxIn(page->fineTuneRow()->startMinus(), window).left() < boxIn(track, window).center().x());

        expectScaleLeftToRight(page, page->findChild<EditorSlider*>(QStringLiteral("compressionSlider")),
                               window);

        // The format chips start at the right.
        QList<QWidget*> chips;
        for (const auto& [key, extension] : VideoExportCommand::formats()) {
            Q_UNUSED(extension);
            chips << page->findChild<QWidget*>(QStringLiteral("formatChip_") + key);
        }
        expectChipsFromTheRight(chips, window);

        // The bar's labels centred on their buttons.
        for (const char* name : {"editorLeftButton", "editorExportButton"}) {
            auto* button = page->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(button, name);
            auto* label = button->findChild<AppText*>(QStringLiteral("actionLabel"));
            QVERIFY2(label, name);
            expectCentredOn(label, boxIn(button, window), window, name);
        }

        // "Upload watermark image" centred in its tile.
        const AppLocalizations& l10n = AppLocalizations::of(page);
        auto* tile = page->findChild<WatermarkImageTile*>();
        QVERIFY(tile);
        AppText* upload = nullptr;
        for (AppText* text : tile->findChildren<AppText*>()) {
            if (text->text() == l10n.editorUploadWatermarkImage()) {
                upload = text;
            }
        }
        QVERIFY(upload);
        expectCentredOn(upload, boxIn(tile, window), window, "upload watermark image");

        // "Bottom Right" chosen: the watermark sits at the bottom right of the video, and the
        // list names that place.
        page->watermarkTextController()->setText(QStringLiteral("Klipvane"));
        auto* card = page->findChild<WatermarkCard*>();
        QVERIFY(card);
        QComboBox* positions = card->positionList();
        const int bottomRight = int(std::find(kAllWatermarkPositions.begin(), kAllWatermarkPositions.end(),
                                              WatermarkPosition::bottomRight) -
                                    kAllWatermarkPositions.begin());
        positions->setCurrentIndex(bottomRight);
        Q_EMIT positions->activated(bottomRight);
        settleViews();
        QCOMPARE(page->watermarkState()->watermark().position, WatermarkPosition::bottomRight);
        QCOMPARE(positions->currentText(), watermarkPositionLabel(WatermarkPosition::bottomRight, l10n));
        auto* box = page->findChild<WatermarkPreviewBox*>();
        QVERIFY(box && box->isVisible());
        const QRect frame = boxIn(box->parentWidget(), window);
        const QRect mark = boxIn(box, window);
        QVERIFY2(mark.left() > frame.center().x() && mark.top() > frame.center().y(),
                 qPrintable(describe(mark, frame)));
        harness.shot(QStringLiteral("rtl-video-editor-watermark") + suffix);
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
        AudioEditorServices services;
        services.ffmpeg = &runner;
        services.createPlayer = FakeAudioPreviewPlayer::factory();
        auto* page = new AudioEditorPage(
            m_audio, false, [](std::optional<EditorOutput>) -> QCoro::Task<> { co_return; }, {}, services);
        harness.setPage(page);
        QTRY_VERIFY(page->isAudioInitialized());
        page->setTrimRange(300, 1600);
        settleViews();
        QCOMPARE(page->layoutDirection(), Qt::RightToLeft);
        const QString suffix = QStringLiteral("-%1-%2.png").arg(width).arg(ViewRows::themeName(dark));
        harness.shot(QStringLiteral("rtl-audio-editor") + suffix);

        // The times under the track: the start under its start (the left), then the position,
        // then the end.
        TrimTrackView* track = page->trimTrack();
        QList<QRect> times;
        for (const char* name : {"audioTrimStartTime", "audioTrimPositionTime", "audioTrimEndTime"}) {
            auto* time = page->findChild<AppText*>(QString::fromLatin1(name));
            QVERIFY2(time, name);
            times << inkIn(time, window);
        }
        expectLeftToRight(times, "start, position and end times");
        QVERIFY(times.first().left() < boxIn(track, window).left() + 20);
        expectFineTuneLeftToRight(page->fineTuneRow(), window);

        // Back ten seconds, play, forward ten seconds.
        QList<QRect> transport;
        for (const char* name : {"audioBack10", "audioPlay", "audioForward10"}) {
            auto* button = page->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(button, name);
            transport << boxIn(button, window);
        }
        expectLeftToRight(transport, "transport");

        expectScaleLeftToRight(page, page->findChild<EditorSlider*>(QStringLiteral("audioCompressionSlider")),
                               window);

        QList<QWidget*> chips;
        for (const AudioExportPlan::AudioFormat& format : AudioExportPlan::formats()) {
            chips << page->findChild<QWidget*>(QStringLiteral("audioFormat") + format.key);
        }
        expectChipsFromTheRight(chips, window);

        for (QWidget* button : {page->leftButton(), page->exportButton()}) {
            auto* label = button->findChild<AppText*>();
            QVERIFY(label);
            expectCentredOn(label, boxIn(button, window), window, qPrintable(button->objectName()));
        }
    }

    // Back in English nothing stays mirrored: the chips start at the left again.
    void backToEnglish() {
        FakeFFmpegRunner runner;
        ViewHarness harness(QSize(720, 720));
        QWidget* window = harness.window.get();
        DirectionChecks::useLanguage(window, QStringLiteral("ar"));
        AudioEditorServices services;
        services.ffmpeg = &runner;
        services.createPlayer = FakeAudioPreviewPlayer::factory();
        auto* page = new AudioEditorPage(
            m_audio, false, [](std::optional<EditorOutput>) -> QCoro::Task<> { co_return; }, {}, services);
        harness.setPage(page);
        QTRY_VERIFY(page->isAudioInitialized());
        DirectionChecks::useLanguage(window, QStringLiteral("en"));
        settleViews();
        QList<QRect> chips;
        for (const AudioExportPlan::AudioFormat& format : AudioExportPlan::formats()) {
            chips << boxIn(page->findChild<QWidget*>(QStringLiteral("audioFormat") + format.key), window);
        }
        expectLeftToRight(chips.mid(0, 2), "chips in English");
        for (QWidget* button : {page->leftButton(), page->exportButton()}) {
            expectCentredOn(button->findChild<AppText*>(), boxIn(button, window), window,
                            qPrintable(button->objectName()));
        }
    }
};

QTEST_MAIN(EditorRightToLeftTest)
#include "tst_editor_right_to_left.moc"
