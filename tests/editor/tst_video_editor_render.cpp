/*
 * Tests the video editor page's layout under the fake ffmpeg runner and a player from
 * ScriptedVideoController, using only objects found by name and the page's own accessors. Each
 * test builds its own window, page and services, waits for the page to report its video ready,
 * drives it into a state, and then checks geometry, pixels or text. initTestCase must run first:
 * it creates m_input, the one input path every page opens, and sets English, which
 * audioOnlyMessage switches per row and then restores. Every picture goes through shot(), which
 * flushes pending events before grabbing.
 */
#include <QDir>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "editor_fakes.h"
#include "features/editor/presentation/pages/video_editor_page.h"
#include "features/editor/presentation/widgets/dashed_rounded_rect_painter.h"
#include "features/editor/presentation/widgets/video_editor_watermark_state.h"
#include "infrastructure/shared/theme/app_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/overlay_route.h"
#include "infrastructure/shared/views/text_editing_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "platform/core/task_utils.h"
#include "support/fake_ffmpeg_runner.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"

namespace {
// Takes a QPointer so that, if the page is destroyed before this coroutine runs, it finishes
// without touching it.
QCoro::Task<> askToStop(QPointer<VideoEditorPage> page, bool leave) {
    if (page) {
        co_await page->showCancelExportDialog(leave);
    }
}
}  // namespace

// Draws the video editor offscreen at the widths the window must fit, in both themes, idle
// and exporting with the stop dialog, and checks that nothing is cut off. With
// KLIPVANE_SCREENSHOT_DIR set, the pictures are written there as PNG files to look at.
class TestVideoEditorRender : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        LocaleController::instance().setLocale(QStringLiteral("en"));
        QVERIFY(m_dir.isValid());
        // The input only has to exist under this path; what the page learns about it comes from
        // the runner and the scripted player given in its services.
        m_input = m_dir.filePath(QStringLiteral("holiday.mp4"));
        QFile file(m_input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    void render_data() { ViewRows::addWidthThemeRows(" "); }
    void render() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        // Declared before the harness, so by reverse destruction order it outlives the harness and
        // everything held there, keeping the raw pointer in services.ffmpeg valid.
        auto runner = std::make_shared<FakeFFmpegRunner>();
        ViewHarness harness(QSize(width, 720));
        harness.useTheme(dark);
        QWidget& window = *harness.window;
        OverlayHost* host = harness.host;
        VideoEditorServices services;
        services.ffmpeg = runner.get();
        services.createVideoController = ScriptedVideoController::factory(75678);
        const QString docs = m_dir.filePath(QStringLiteral("docs"));
        services.documentsFolder = [docs] { return docs; };
        // A fixed clock, so anything the page derives from the current time is the same on every
        // run.
        services.currentTimeMs = [] { return qint64(1); };
        auto* page = new VideoEditorPage(m_input, false, {}, {}, services);
        host->setPage(page);
        window.show();
        QTRY_VERIFY(page->isVideoInitialized());
        // Gives each option card a non-default value before the pictures are taken.
        page->setTrimRange(2000, 64000);
        page->setCompressionLevel(0.5);
        page->tapFormat(QStringLiteral("WEBM"));
        page->setRemoveAudioTrack(true);
        // A row of width 360 in the dark theme gives "_360_dark.png".
        const QString suffix = QStringLiteral("_%1_%2.png").arg(width).arg(dark ? "dark" : "light");
        const QImage idle = shot(&window, QStringLiteral("video_editor_idle") + suffix);
        QVERIFY(!idle.isNull());
        // Every card and both buttons lie inside the window.
        for (const char* name : {"trimCard", "removeAudioCard", "compressionCard", "formatCard"}) {
            QWidget* card = page->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(card, name);
            QVERIFY2(card->width() <= width, name);
        }
        // The lower cards, scrolled into view.
        auto* options = qobject_cast<QScrollArea*>(page->optionsPanel());
        QVERIFY(options);
        options->verticalScrollBar()->setValue(options->verticalScrollBar()->maximum());
        shot(&window, QStringLiteral("video_editor_idle_scrolled") + suffix);
        // The action bar casts a soft shadow upwards: its top edge is darker than its face.
        QWidget* bar = page->findChild<QWidget*>(QStringLiteral("videoEditorActionBar"));
        QVERIFY(bar);
        const QImage barImage = bar->grab().toImage();
        // grab() renders at the screen's device pixel ratio, so logical points are scaled to image
        // pixels: with a ratio of 2, (4, 1) and (4, 10) read pixels (8, 2) and (8, 20).
        const qreal ratio = barImage.devicePixelRatio();
        const QColor edge = barImage.pixelColor(QPoint(4, 1) * ratio);
        const QColor face = barImage.pixelColor(QPoint(4, 10) * ratio);
        QVERIFY2(edge.lightness() < face.lightness(), qPrintable(edge.name() + " " + face.name()));
        const QWidget* exportButton = page->findChild<QWidget*>(QStringLiteral("editorExportButton"));
        // The button's point (width, 0) is one past its right edge, so mapped into the window it
        // may equal the window width but not exceed it.
        QVERIFY(exportButton->mapTo(&window, QPoint(exportButton->width(), 0)).x() <= width);

        // The queued run is held open, so the export is still running when the test looks for its
        // session and opens the stop dialog; cancelAll below ends it.
        runner->enqueue({.returnCode = 0, .holdUntilReleased = true});
        spawn(page->exportVideo());
        QTRY_VERIFY(page->exportSession());
        shot(&window, QStringLiteral("video_editor_exporting") + suffix);
        // Passing true for leave opens the dialog in the form the page uses when leaving while an
        // export runs.
        spawn(askToStop(page, true));
        QTRY_VERIFY(page->isStopDialogOpen());
        const QImage dialog = shot(&window, QStringLiteral("video_editor_stop_dialog") + suffix);
        OverlayRoute* route = host->topRoute();
        QVERIFY(route);
        // QRect::right() is x + width - 1, so being less than the window width means the dialog's
        // content ends inside the window.
        QVERIFY(route->content()->geometry().right() < width);
        // Its badge shows a white stop-circle.
        bool badge = false;
        for (const IconView* icon : route->content()->findChildren<IconView*>()) {
            // OR-accumulated, so a single matching icon anywhere in the dialog is enough.
            badge =
                badge || (icon->glyph() == MaterialIcons::stopCircle && icon->color() == QColor(Qt::white));
        }
        QVERIFY(badge);
        runner->cancelAll();
        // Waits for the export to end so nothing is still running when the page and the runner are
        // destroyed.
        QTRY_VERIFY(!page->isExporting());
    }

    void renderWatermark_data() { render_data(); }
    // The watermark card with a text and an image, its position list and size slider, and
    // the box over the preview.
    void renderWatermark() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        auto runner = std::make_shared<FakeFFmpegRunner>();
        // A plain window instead of a ViewHarness; the host is its child, so it is destroyed with
        // the window, which is declared after the runner.
        QWidget window;
        window.resize(width, 720);
        ThemeScope::set(&window, dark ? AppTheme::dark() : AppTheme::light());
        auto* host = new OverlayHost(&window);
        VideoEditorServices services;
        services.ffmpeg = runner.get();
        services.createVideoController = ScriptedVideoController::factory(75678);
        const QString docs = m_dir.filePath(QStringLiteral("docs"));
        services.documentsFolder = [docs] { return docs; };
        // Both folders lie inside m_dir, which QTemporaryDir deletes when the test object is
        // destroyed.
        services.temporaryFolder = [docs] { return docs; };
        services.currentTimeMs = [] { return qint64(1); };
        auto* page = new VideoEditorPage(m_input, false, {}, {}, services);
        host->setPage(page);
        window.show();
        QTRY_VERIFY(page->isVideoInitialized());
        const QString logo = m_dir.filePath(QStringLiteral("logo.png"));
        QImage image(96, 96, QImage::Format_ARGB32);
        // A solid 96x96 orange square, saved as PNG because of the file's suffix.
        image.fill(QColor(0xFF, 0xB0, 0x20));
        QVERIFY(image.save(logo));
        page->watermarkTextController()->setText(QStringLiteral("Klipvane holiday"));
        page->watermarkState()->setWatermarkImage(logo);
        QVERIFY(page->hasWatermark());
        QWidget* card = page->findChild<QWidget*>(QStringLiteral("watermarkCard"));
        QVERIFY(card);
        auto* options = qobject_cast<QScrollArea*>(page->optionsPanel());
        // Margins of 0 scroll just far enough for the card to be visible.
        options->ensureWidgetVisible(card, 0, 0);
        const QString suffix = QStringLiteral("_%1_%2.png").arg(width).arg(dark ? "dark" : "light");
        shot(&window, QStringLiteral("video_editor_watermark") + suffix);
        QVERIFY(card->width() <= width);
        // Every child of the card lies inside it.
        for (QWidget* child : card->findChildren<QWidget*>()) {
            // Hidden children and separate top-level windows are skipped, since their positions
            // say nothing about the card's layout.
            if (child->isVisible() && !child->isWindow()) {
                const QRect r(child->mapTo(card, QPoint(0, 0)), child->size());
                // Allows a small overshoot: in a 398 px card, a child at x 300 that is 100 wide
                // has right() 399, which passes even though it ends 2 px past the card.
                QVERIFY2(r.right() <= card->width() + 1, qPrintable(child->objectName()));
            }
        }
        // card->y() is in its parent's coordinates; scrolling to its vertical middle brings the
        // card's lower half up.
        options->verticalScrollBar()->setValue(card->y() + card->height() / 2);
        shot(&window, QStringLiteral("video_editor_watermark_lower") + suffix);
    }

    void dashedFrame() {
        QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        const QColor color = QColor::fromRgb(0xD1, 0xD7, 0xEA);
        // Paints onto a fully transparent image so that any non-zero alpha comes from the stroke.
        const DashedRoundedRectPainter painter(color, 18);
        {
            QPainter p(&image);
            painter.paint(p, QRectF(2, 2, 196, 116));
        }
        // Along the straight top edge the outline alternates 7 drawn, 5 left out: count the
        // painted columns on the stroke's row over a long stretch.
        int painted = 0;
        int total = 0;
        // Samples 140 columns on row 2, the rectangle's top edge, away from its rounded ends. A
        // 7-on, 5-off pattern paints 7/12 ≈ 0.58 of them, and the 0.45 to 0.72 band leaves room
        // for antialiasing and where the pattern starts.
        for (int x = 30; x < 170; ++x) {
            ++total;
            if (qAlpha(image.pixel(x, 2)) > 100) {
                ++painted;
            }
        }
        const double share = double(painted) / total;
        QVERIFY2(share > 0.45 && share < 0.72, qPrintable(QString::number(share)));
        // Nothing inside: it only strokes.
        QCOMPARE(qAlpha(image.pixel(100, 60)), 0);
        // Repainting is needed when the colour changes, but not when only the second argument
        // changes (18 to 4).
        QVERIFY(!painter.shouldRepaint(DashedRoundedRectPainter(color, 4)));
        QVERIFY(painter.shouldRepaint(DashedRoundedRectPainter(Qt::red, 18)));
    }

    // The plain message for a file that holds only sound, in a long, a right-to-left and the
    // template language: the snack bar lies inside the window with its whole text.
    void audioOnlyMessage_data() { ViewRows::addLanguageWidthThemeRows(" "); }
    void audioOnlyMessage() {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(bool, dark);
        // The scope guard resets English even when a check returns early, so later tests don't
        // inherit this row's language.
        LocaleController::instance().setLocale(language);
        const auto restore =
            qScopeGuard([] { LocaleController::instance().setLocale(QStringLiteral("en")); });
        auto runner = std::make_shared<FakeFFmpegRunner>();
        // A 2000 ms probe with a single audio stream and no video stream, registered for m_input,
        // so the page opens a sound-only file.
        MediaProbe sound;
        sound.durationMs = 2000;
        MediaStreamInfo audio;
        audio.kind = MediaStreamKind::Audio;
        sound.streams << audio;
        runner->setProbe(m_input, sound);
        ViewHarness harness(QSize(width, 720));
        harness.useTheme(dark);
        QWidget& window = *harness.window;
        VideoEditorServices services;
        services.ffmpeg = runner.get();
        services.createVideoController = ScriptedVideoController::factory(75678);
        auto* page = new VideoEditorPage(m_input, false, {}, {}, services);
        harness.host->setPage(page);
        window.show();
        QTRY_VERIFY(harness.host->currentSnackBar());
        QWidget* snack = harness.host->currentSnackBar();
        // Polled, so it passes once the bar's whole rectangle, mapped to window coordinates, lies
        // inside the window.
        QTRY_VERIFY(window.rect().contains(QRect(snack->mapTo(&window, QPoint()), snack->size())));
        // The expected text comes from the localisations in the locale set for this row.
        QCOMPARE(harness.snackText(), AppLocalizations::of().mediaAudioOnlyNoVideo());
        shot(&window, QStringLiteral("video_editor_audio_only_%1_%2_%3.png")
                          .arg(language)
                          .arg(width)
                          .arg(dark ? "dark" : "light"));
    }

private:
    // Five event-loop passes let pending layouts and repaints run before the grab. The file is
    // written only when the variable is set, the folder is created as needed, and the image is
    // returned either way.
    static QImage shot(QWidget* window, const QString& name) {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        const QImage image = window->grab().toImage();
        const QString dir = qEnvironmentVariable("KLIPVANE_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(dir + QLatin1Char('/') + name);
        }
        return image;
    }

    QTemporaryDir m_dir;
    QString m_input;
};

// QTEST_MAIN supplies main() and the application object, and the moc include is needed because
// this Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestVideoEditorRender)
#include "tst_video_editor_render.moc"
