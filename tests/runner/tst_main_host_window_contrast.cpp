// What the eye meets in the real window (the host's MainHostWindow with App started in it),
// measured on its pixels in both themes: texts and hints at rest read at 4.5:1 or more on what
// lies behind them; slider tracks, thumbs and outlines stand out from their panels at 3:1; the
// keyboard's rings at 3:1 from what surrounds them; the controls a running gallery sheet
// has disabled keep their labels at 4.5:1 on their fills; a failed download's label reads at
// 4.5:1 on its tint (a missing file's badge too), and the icon of an editor that cannot open its file stands
// out at 3:1.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScrollArea>
#include <QSlider>
#include <QTest>

#include "features/editor/presentation/pages/video_editor_page.h"
#include "features/editor/presentation/widgets/editor_controls.h"
#include "features/editor/presentation/widgets/video_editor_watermark_state.h"
#include "features/editor/presentation/widgets/watermark_card.h"
#include "features/gallery/presentation/widgets/gallery_media_action_sheet.h"
#include "features/gallery/presentation/widgets/gallery_watermark_sheet.h"
#include "features/home/presentation/pages/home_page.h"
#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_surfaces.h"
#include "infrastructure/shared/theme/theme_controller.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/focus_order.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/overlay_route.h"
#include "infrastructure/shared/views/text_editing_controller.h"
#include "l10n/locale_controller.h"
#include "main_host_window.h"
#include "main_host_world.h"
#include "platform/paths/app_paths.h"
#include "support/completed_download.h"
#include "support/contrast_probe.h"
#include "support/fake_ffmpeg_runner.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"
#include "support/wait_for_task.h"

using ContrastProbe::Pair;

namespace {
// Every input probes as a two-second video with sound; runs follow the queued scripts.
class SheetRunner : public FakeFFmpegRunner {
public:
    QCoro::Task<MediaProbe> probe(QString) override { co_return videoWithSound(2000); }
};

// The lesser of two measures: the one that fails first.
Pair weaker(const Pair& a, const Pair& b) {
    return a.ratio <= b.ratio ? a : b;
}
}  // namespace

class MainHostWindowContrastTest : public QObject {
    Q_OBJECT
    std::unique_ptr<MainHostWorld> m_host;
    MainHostWindow* m_window = nullptr;
    HomePage* m_page = nullptr;
    VideoEditorPage* m_editor = nullptr;
    QPointer<VideoEditorPage> m_brokenEditor;
    DownloadHistoryModel m_video;
    DownloadHistoryModel m_failed;  // a download that failed
    DownloadHistoryModel m_broken;  // a "video" that does not play
    SheetRunner m_runner;
    QString m_shotDir;  // read before the test environment replaces the variables

    QImage look(const QString& name) {
        settleViews(6);
        const QImage image = ContrastProbe::shot(m_window);
        if (!m_shotDir.isEmpty()) {
            QDir().mkpath(m_shotDir);
            image.save(m_shotDir + QStringLiteral("/host-contrast-%1.png").arg(name));
        }
        return image;
    }

    // The video editor on the clip, with a watermark text so that its clear button and panel
    // show; opened once, at the first row that needs it (the home rows come first).
    bool ensureEditor() {
        if (m_editor) {
            return true;
        }
        m_page->openDesktopEditor(m_video);
        if (!QTest::qWaitFor([this] { return (m_editor = visibleChild<VideoEditorPage>(m_page)); }, 10000) ||
            !QTest::qWaitFor([this] { return m_editor->isVideoInitialized(); }, 20000)) {
            return false;
        }
        m_editor->watermarkTextController()->setText(QStringLiteral("Klipvane"));
        settleViews(6);
        return true;
    }
    WatermarkCard* card() const { return m_editor->findChild<WatermarkCard*>(); }
    void bringIntoView(QWidget* control) {
        auto* options = visibleChild<QScrollArea>(m_editor, QStringLiteral("videoEditorOptions"));
        QVERIFY(options);
        options->ensureWidgetVisible(control, 0, 60);
        settleViews(6);
    }

    // The keyboard's ring around `control`: the place without focus, then with focus from Tab
    // and a key press (the keyboard in use).
    Pair keyboardRing(QWidget* control, const QString& name) {
        control->clearFocus();
        const QRect place = ContrastProbe::placeOf(control, m_window, 6);
        const QImage without = look(name + QStringLiteral("-rest")).copy(place);
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, Qt::Key_F13);
        const QImage with = look(name + QStringLiteral("-ring")).copy(place);
        control->clearFocus();
        return ContrastProbe::ringOn(without, with);
    }

    // A track of a slider at `x` against the panel right above the slider's middle line, at
    // the same x (the slider's own rows there are the panel: it paints no background).
    Pair trackAt(QWidget* slider, int x, int trackY, const QString& name) {
        const QImage image = look(name);
        const QPoint track = slider->mapTo(m_window, QPoint(x, trackY));
        const QPoint panel = slider->mapTo(m_window, QPoint(x, 1));
        Pair pair;
        pair.ink = image.pixel(track) | 0xFF000000;
        pair.ground = image.pixel(panel) | 0xFF000000;
        pair.ratio = ContrastProbe::ratio(pair.ink, pair.ground);
        return pair;
    }

    // Text drawn by `text` on whatever lies behind it.
    Pair textOf(QWidget* text, const QString& name, QMargins inset = {}) {
        const QImage image = look(name);
        return ContrastProbe::inkOn(image, ContrastProbe::placeOf(text, m_window).marginsRemoved(inset));
    }

    // The gallery sheets ---------------------------------------------------------------------

    template <class Sheet>
    Sheet* sheetOnTop() {
        Sheet* sheet = nullptr;
        QTest::qWaitFor([&] { return (sheet = qobject_cast<Sheet*>(topSheet())) != nullptr; }, 5000);
        settleViews(6);
        return sheet;
    }
    QWidget* topSheet() const {
        OverlayHost* host = OverlayHost::of(m_page);
        OverlayRoute* route = host ? host->topRoute() : nullptr;
        return route && route->isShown() ? route->content() : nullptr;
    }
    void closeSheet(const std::shared_ptr<UiTestKit::TextOutcome>& outcome) {
        OverlayHost::pop(topSheet());
        QTRY_VERIFY(outcome->done);
        if (OverlayHost* host = OverlayHost::of(m_page)) {
            host->hideCurrentSnackBar();
        }
        settleViews(6);
    }

    Pair measureGallery(const QString& control, const QString& name) {
        if (control == QStringLiteral("gallery compress track")) {
            auto outcome = UiTestKit::captureText(GalleryMediaActionSheet::showCompress(
                m_page, m_runner, QStringLiteral("/m/clip.mp4"), GalleryMediaKind::video));
            auto* sheet = sheetOnTop<GalleryMediaActionSheet>();
            if (!sheet) {
                return {};
            }
            sheet->setCompressionLevel(0);
            GallerySlider* slider = sheet->slider();
            const Pair pair = trackAt(slider, slider->width() * 3 / 4, slider->height() / 2, name);
            closeSheet(outcome);
            return pair;
        }
        if (control == QStringLiteral("gallery compress edge labels")) {
            auto outcome = UiTestKit::captureText(GalleryMediaActionSheet::showCompress(
                m_page, m_runner, QStringLiteral("/m/clip.mp4"), GalleryMediaKind::video));
            auto* sheet = sheetOnTop<GalleryMediaActionSheet>();
            if (!sheet) {
                return {};
            }
            Pair pair{0, 0, 21};
            for (auto* label : sheet->findChildren<GalleryCompressionEdgeLabel*>()) {
                pair = weaker(pair, textOf(label, name));
            }
            closeSheet(outcome);
            return pair;
        }
        if (control == QStringLiteral("gallery busy chips") ||
            control == QStringLiteral("gallery busy cancel")) {
            auto outcome = UiTestKit::captureText(GalleryMediaActionSheet::showConvert(
                m_page, m_runner, QStringLiteral("/m/clip.mp4"), GalleryMediaKind::video));
            auto* sheet = sheetOnTop<GalleryMediaActionSheet>();
            if (!sheet) {
                return {};
            }
            m_runner.enqueue({.returnCode = 1, .holdUntilReleased = true});
            UiTestKit::click(sheet->actionButton());
            if (!QTest::qWaitFor([this] { return m_runner.runningIds().size() == 1; }, 5000)) {
                return {};
            }
            Pair pair{0, 0, 21};
            QList<QWidget*> buttons;
            if (control.endsWith(QStringLiteral("chips"))) {
                for (GalleryFormatChip* chip : sheet->chips()) {
                    buttons << chip;
                }
            } else {
                buttons << sheet->cancelButton();
            }
            for (QWidget* button : buttons) {
                auto* label = button->findChild<AppText*>();
                pair = weaker(pair, label ? textOf(label, name) : Pair{});
            }
            m_runner.release(m_runner.runningIds().first());
            QTest::qWaitFor([sheet] { return !sheet->isBusy(); }, 5000);
            closeSheet(outcome);
            return pair;
        }
        // The watermark sheet, its field empty and without focus.
        auto outcome = UiTestKit::captureText(
            GalleryWatermarkSheet::show(m_page, m_runner, QStringLiteral("/m/clip.mp4")));
        auto* sheet = sheetOnTop<GalleryWatermarkSheet>();
        if (!sheet) {
            return {};
        }
        sheet->textField()->clearFocus();
        Pair pair;
        if (control == QStringLiteral("gallery watermark hint")) {
            // Inside the black frame and clear of its rounded corners.
            pair = textOf(sheet->textField(), name, QMargins(16, 5, 16, 5));
        } else if (control == QStringLiteral("gallery watermark counter")) {
            pair = textOf(sheet->findChild<QWidget*>(QStringLiteral("galleryWatermarkCounter")), name);
        } else if (control == QStringLiteral("gallery position label")) {
            pair = textOf(sheet->findChild<QWidget*>(QStringLiteral("galleryWatermarkPositionLabel")), name);
        } else if (control == QStringLiteral("gallery position cell outline")) {
            // A cell not chosen: its left edge at mid-height, against the cell's fill inside it
            // and the grid's fill outside it.
            QWidget* cell = sheet->cells().first();
            const QImage image = look(name);
            const int y = cell->height() / 2;
            QRgb outline = image.pixel(cell->mapTo(m_window, QPoint(3, y))) | 0xFF000000;
            for (int x = 2; x <= 6; ++x) {
                const QRgb seen = image.pixel(cell->mapTo(m_window, QPoint(x, y))) | 0xFF000000;
                if (ContrastProbe::luminance(seen) < ContrastProbe::luminance(outline)) {
                    outline = seen;
                }
            }
            const QRgb inside = image.pixel(cell->mapTo(m_window, QPoint(cell->width() / 4, y))) | 0xFF000000;
            const QRgb outside = image.pixel(cell->mapTo(m_window, QPoint(0, y))) | 0xFF000000;
            pair = weaker(Pair{outline, inside, ContrastProbe::ratio(outline, inside)},
                          Pair{outline, outside, ContrastProbe::ratio(outline, outside)});
        }
        closeSheet(outcome);
        return pair;
    }

    Pair measureEditor(const QString& control, const QString& name) {
        if (!ensureEditor()) {
            return {};
        }
        auto* compression = m_editor->findChild<EditorSlider*>(QStringLiteral("compressionSlider"));
        if (control == QStringLiteral("editor compress track")) {
            bringIntoView(compression);
            compression->setValue(0);
            compression->clearFocus();
            return trackAt(compression, compression->width() * 3 / 4, compression->height() / 2, name);
        }
        if (control == QStringLiteral("editor compress thumb")) {
            bringIntoView(compression);
            compression->setValue(0.5);
            compression->clearFocus();
            const QPointF knob = compression->knobCentre();
            return trackAt(compression, int(knob.x()), int(knob.y()), name);
        }
        QWidget* target = nullptr;
        if (control == QStringLiteral("editor compress ring")) {
            target = compression;
        } else if (control == QStringLiteral("editor clear ring")) {
            target = card()->clearButton();
        } else if (control == QStringLiteral("editor upload tile ring")) {
            target = card()->imageTile();
        } else if (control == QStringLiteral("editor size ring")) {
            target = card()->sizeSlider();
        }
        if (!target) {
            return {};
        }
        bringIntoView(target);
        return keyboardRing(target, name);
    }

    // The label of the failed download's card in History (`labelName` historyFailureText), or
    // the badge of the finished one whose file is gone (historyMissingBadge).
    Pair measureFailedLabel(const QString& name,
                            const QString& labelName = QStringLiteral("historyFailureText")) {
        TestTasks::waitFor(m_page->requestDesktopNavigation(int(HomeTab::history)));
        if (!QTest::qWaitFor([this] { return m_page->tab() == int(HomeTab::history); }, 5000)) {
            return {};
        }
        QWidget* label = nullptr;
        if (!QTest::qWaitFor([&] { return (label = visibleChild<QWidget>(m_page, labelName)); }, 5000)) {
            return {};
        }
        FocusOrder::reveal(label);
        // The badge's text, on the badge's tint.
        if (auto* text = label->findChild<AppText*>()) {
            label = text;
        }
        return textOf(label, name);
    }

    // The icon of the video editor that cannot open its file, against the page around it. The
    // editor on the clip goes first (its back handler closes it while it is idle).
    Pair measureLoadFailureIcon(const QString& name) {
        if (!m_brokenEditor) {
            TestTasks::waitFor(m_page->requestDesktopNavigation(int(HomeTab::history)));
            if (!QTest::qWaitFor([this] { return m_page->tab() == int(HomeTab::history); }, 10000)) {
                return {};
            }
            m_editor = nullptr;
            m_page->openDesktopEditor(m_broken);
            if (!QTest::qWaitFor(
                    [this] {
                        m_brokenEditor = visibleChild<VideoEditorPage>(m_page);
                        return m_brokenEditor && m_brokenEditor->loadFailure().has_value();
                    },
                    20000)) {
                return {};
            }
        }
        auto* failure = m_brokenEditor->findChild<QWidget*>(QStringLiteral("videoEditorLoadFailure"));
        auto* icon = failure ? failure->findChild<IconView*>() : nullptr;
        if (!icon) {
            return {};
        }
        const QImage image = look(name);
        return ContrastProbe::inkOn(image, ContrastProbe::placeOf(icon, m_window));
    }

private Q_SLOTS:
    void initTestCase() {
        m_shotDir = qEnvironmentVariable("KLIPVANE_SCREENSHOT_DIR");
        m_host = MainHostWorld::lightWithClip(QStringLiteral("Contrast clip"),
                                              QStringLiteral("1700000002000"), m_video);
        QVERIFY2(m_host, "ffmpeg could not make the video");
        const QString documents = AppPaths::documentsDir();
        m_failed = completedDownload(QStringLiteral("1700000003000"), QStringLiteral("Failed clip"),
                                     documents + QStringLiteral("/Failed clip_1700000003000.mp4"));
        m_failed.status = DownloadStatus::failed;
        m_failed.progress = 35;
        m_failed.fileSize = 0;
        m_host->addRecord(m_failed);
        const QString broken = documents + QStringLiteral("/Broken clip_1700000004000.mp4");
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'k'));
        file.close();
        m_broken = completedDownload(QStringLiteral("1700000004000"), QStringLiteral("Broken clip"), broken);
        m_host->addRecord(m_broken);
        m_host->addRecord(completedDownload(QStringLiteral("1700000005000"), QStringLiteral("Missing clip"),
                                            documents + QStringLiteral("/Missing clip_1700000005000.mp4")));
        QVERIFY(m_host->start());
        m_window = m_host->window.get();
        m_page = m_host->page;
        m_host->useWidth(960);
        QTRY_COMPARE(m_window->width(), 960);
    }

    void cleanupTestCase() { m_host.reset(); }

    // Each control in both themes, with the contrast it needs: 4.5 for text, 3 for tracks,
    // outlines and rings. The home rows come first: the editor, once open, covers Home.
    void readsOnItsSurroundings_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<double>("needed");
        const QList<std::pair<const char*, double>> controls{
            {"home link hint", 4.5},
            {"history failed label", 4.5},
            {"history missing badge", 4.5},
            {"gallery compress track", 3},
            {"gallery compress edge labels", 4.5},
            {"gallery busy chips", 4.5},
            {"gallery busy cancel", 4.5},
            {"gallery watermark hint", 4.5},
            {"gallery watermark counter", 4.5},
            {"gallery position label", 4.5},
            {"gallery position cell outline", 3},
            {"editor compress track", 3},
            {"editor compress thumb", 3},
            {"editor compress ring", 3},
            {"editor clear ring", 3},
            {"editor upload tile ring", 3},
            {"editor size ring", 3},
            {"editor load failure icon", 3},
        };
        for (const auto& [control, needed] : controls) {
            for (bool dark : {false, true}) {
                QTest::addRow("%s, %s", control, dark ? "dark" : "light")
                    << QString::fromLatin1(control) << dark << needed;
            }
        }
    }
    void readsOnItsSurroundings() {
        QFETCH(QString, control);
        QFETCH(bool, dark);
        QFETCH(double, needed);
        m_host->useTheme(dark);
        const QString name = QString(control).replace(QLatin1Char(' '), QLatin1Char('-')) +
                             (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
        Pair pair;
        if (control == QStringLiteral("home link hint")) {
            auto* field = visibleChild<QWidget>(m_page, QStringLiteral("linkField"));
            QVERIFY(field);
            field->clearFocus();
            // Only where the field shows: the panel may cut it.
            const QImage image = look(name);
            const QRect shown =
                field->visibleRegion().boundingRect().translated(field->mapTo(m_window, QPoint()));
            pair = ContrastProbe::inkOn(image, shown);
        } else if (control == QStringLiteral("history failed label")) {
            pair = measureFailedLabel(name);
        } else if (control == QStringLiteral("history missing badge")) {
            pair = measureFailedLabel(name, QStringLiteral("historyMissingBadge"));
        } else if (control == QStringLiteral("editor load failure icon")) {
            pair = measureLoadFailureIcon(name);
        } else if (control.startsWith(QStringLiteral("gallery"))) {
            pair = measureGallery(control, name);
        } else {
            pair = measureEditor(control, name);
        }
        qInfo("%s", qPrintable(pair.describe()));
        QVERIFY2(pair.ratio >= needed, qPrintable(pair.describe()));
    }

    // The two failure states at every width, in both themes, in English, German and Arabic:
    // the failed download's label at 4.5:1 on its tint, the editor's cannot-open icon at 3:1.
    void failureStatesReadEverywhere_data() { ViewRows::addWidthThemeLanguageRows(); }
    void failureStatesReadEverywhere() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(QString, language);
        m_host->useLanguage(language);
        m_host->useTheme(dark);
        m_host->useWidth(width);
        QTRY_COMPARE(m_window->width(), width);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const Pair label = measureFailedLabel(QStringLiteral("failed-card-") + tag);
        QVERIFY2(label.ratio >= 4.5, qPrintable(label.describe()));
        const Pair missing =
            measureFailedLabel(QStringLiteral("missing-badge-") + tag, QStringLiteral("historyMissingBadge"));
        QVERIFY2(missing.ratio >= 4.5, qPrintable(missing.describe()));
        const Pair icon = measureLoadFailureIcon(QStringLiteral("editor-cannot-open-") + tag);
        QVERIFY2(icon.ratio >= 3.0, qPrintable(icon.describe()));
    }
};

QTEST_MAIN(MainHostWindowContrastTest)
#include "tst_main_host_window_contrast.moc"
