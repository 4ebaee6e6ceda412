/*
 * Exports through the real ffmpeg with a text or image watermark and checks where it lands in the
 * output. initTestCase loads the app fonts and makes one 1 s, 320 x 180 dark-blue clip. The two
 * burn-in tests follow the same steps. They build a page in their own harness, wait for a preview
 * size, and set the watermark. They compute the box the preview shows, scaled by 320 over the
 * preview's width. After exporting, they pull the first frame with ffmpeg and compare the bounding
 * box of the bright or yellow pixels with that box. A third test uses a fake runner and deletes
 * the page during export, checking that nothing runs and no overlay file stays behind.
 */
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include "editor_fakes.h"
#include "features/editor/presentation/pages/video_editor_page.h"
#include "features/editor/presentation/widgets/video_editor_watermark_state.h"
#include "features/editor/presentation/widgets/watermark_preview_layer.h"
#include "infrastructure/shared/theme/app_fonts.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/text_editing_controller.h"
#include "l10n/locale_controller.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "support/fake_ffmpeg_runner.h"
#include "support/media_fixtures.h"
#include "support/view_harness.h"

// The editor's export through the real ffmpeg with a text watermark: the white text lands in
// the output frame where the box sits over the preview, times the video's scale.
class TestVideoExportWatermark : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The text watermark is drawn with the app's fonts, so they must be loaded before any page
        // renders text.
        AppFonts::ensureLoaded();
        LocaleController::instance().setLocale(QStringLiteral("en"));
        QVERIFY(m_dir.isValid());
        // A plain dark-blue picture, so the white text stands out.
        m_clip = m_dir.filePath(QStringLiteral("blue.mp4"));
        // The lavfi colour source gives a flat 1 s, 25 fps picture of 320 x 180. Its red and blue
        // components are checked again at the background test below.
        QVERIFY(MediaFixtures::run(
            QStringLiteral("ffmpeg"),
            {QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("color=c=0x183060:size=320x180:rate=25:duration=1"), QStringLiteral("-c:v"),
             QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), m_clip}));
        m_manager = std::make_unique<FFmpegSessionManager>();
    }

    void textWatermarkIsBurntInAtItsPlace_data() {
        QTest::addColumn<int>("position");
        // The enum goes through the data table as an int and is cast back when set on the
        // watermark state.
        QTest::newRow("bottom right") << int(WatermarkPosition::bottomRight);
        QTest::newRow("top left") << int(WatermarkPosition::topLeft);
        QTest::newRow("custom") << int(WatermarkPosition::custom);
    }
    void textWatermarkIsBurntInAtItsPlace() {
        QFETCH(int, position);
        ViewHarness harness(QSize(900, 700));
        harness.useTheme(false);
        QWidget& window = *harness.window;
        OverlayHost* host = harness.host;
        QList<std::optional<QString>> closes;
        const VideoEditorServices services =
            videoEditorServicesIn(m_dir.path(), m_manager.get(), ScriptedVideoController::factory(1000));
        const QString docs = services.documentsFolder();
        const QString temporary = services.temporaryFolder();
        auto* page = new VideoEditorPage(
            m_clip, false,
            [&closes](std::optional<EditorOutput> output) -> QCoro::Task<> {
                closes.append(outputPathOf(output));
                co_return;
            },
            {}, services);
        host->setPage(page);
        window.show();
        QTRY_VERIFY(page->isVideoInitialized());
        // The expected box is worked out in preview coordinates, so the preview must have its size
        // first.
        QTRY_VERIFY(page->previewSize().has_value());

        page->watermarkTextController()->setText(QStringLiteral("WATERMARK"));
        page->watermarkState()->setWatermarkPosition(WatermarkPosition(position));
        // The offset is set in every row; the expected box is computed from the same state, so
        // each row stays consistent with it.
        page->watermarkState()->setCustomWatermarkOffset(QPointF(60, 40));
        QVERIFY(page->hasWatermark());
        // Screenshots are taken only when the variable is set; the short wait lets the window
        // repaint first.
        const QString shots = qEnvironmentVariable("KLIPVANE_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            QTest::qWait(100);
            window.grab().save(shots + QStringLiteral("/video_editor_watermark_%1.png").arg(position));
        }
        const QSizeF preview = *page->previewSize();
        // Maps preview units to video pixels; a preview 640 wide gives 0.5.
        const double scale = 320 / preview.width();
        const VideoEditorWatermark watermark = page->watermarkState()->watermark();
        const QPointF topLeft = watermark.calculateWatermarkPosition(preview);
        const QSizeF box = watermark.getWatermarkPreviewSize(preview);
        // The corner is truncated and the size rounded; at scale 0.5, a corner of (100.6, 50) maps
        // to (50, 25).
        const QRect expected(int(topLeft.x() * scale), int(topLeft.y() * scale),
                             int(std::lround(box.width() * scale)), int(std::lround(box.height() * scale)));

        QSignalSpy finished(page, &VideoEditorPage::exportFinished);
        spawn(page->exportVideo());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QCOMPARE(closes.size(), 1);
        QVERIFY(closes.first().has_value());
        // The overlay image was made in the private temporary folder and is gone again.
        QVERIFY(QDir(temporary).entryList({QStringLiteral("watermark_*.png")}, QDir::Files).isEmpty());
        QVERIFY(QDir(docs).entryList({QStringLiteral("watermark_*.png")}, QDir::Files).isEmpty());

        const QString framePath = m_dir.filePath(QStringLiteral("frame.png"));
        // Decodes only the first video frame into a PNG, for reading pixels.
        QVERIFY(MediaFixtures::run(QStringLiteral("ffmpeg"),
                                   {QStringLiteral("-y"), QStringLiteral("-i"), *closes.first(),
                                    QStringLiteral("-frames:v"), QStringLiteral("1"), framePath}));
        const QImage frame(framePath);
        QCOMPARE(frame.size(), QSize(320, 180));
        // Near-white pixels: the text. All of them inside the box, and there are many.
        QRect bright;
        int count = 0;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                const QColor c = frame.pixelColor(x, y);
                // Every channel above 200 counts as text; the blue background has neither red nor
                // green that high.
                if (c.red() > 200 && c.green() > 200 && c.blue() > 200) {
                    bright |= QRect(x, y, 1, 1);
                    ++count;
                }
            }
        }
        // More than 40 bright pixels rules out a few stray encoding artefacts passing as text.
        QVERIFY2(count > 40, qPrintable(QString::number(count)));
        // The expected box is grown by 2 pixels per side to absorb the truncation and rounding
        // above.
        QVERIFY2(expected.adjusted(-2, -2, 2, 2).contains(bright),
                 qPrintable(QStringLiteral("text %1,%2 %3x%4 outside the box %5,%6 %7x%8")
                                .arg(bright.x())
                                .arg(bright.y())
                                .arg(bright.width())
                                .arg(bright.height())
                                .arg(expected.x())
                                .arg(expected.y())
                                .arg(expected.width())
                                .arg(expected.height())));
        // The text fills most of its line's width.
        QVERIFY(bright.width() > expected.width() / 2);
        // Far from the box the picture is untouched.
        const QPoint away = expected.center().x() < 160 ? QPoint(300, 170) : QPoint(10, 10);
        const QColor background = frame.pixelColor(away);
        // The encoder shifts colours slightly, so a tolerance of 12 is allowed on red and blue;
        // green is not checked.
        QVERIFY2(qAbs(background.red() - 0x18) < 12 && qAbs(background.blue() - 0x60) < 12,
                 qPrintable(background.name()));
    }

    // A 200 x 100 logo keeps its shape in the output: the picture's box in a frame of the
    // exported clip is twice as wide as high and lies where the preview shows it, scaled.
    void imageWatermarkKeepsItsShape() {
        ViewHarness harness(QSize(900, 700));
        harness.useTheme(false);
        QList<std::optional<QString>> closes;
        const VideoEditorServices services = videoEditorServicesIn(
            m_dir.filePath(QStringLiteral("logo")), m_manager.get(), ScriptedVideoController::factory(1000));
        auto* page = new VideoEditorPage(
            m_clip, false,
            [&closes](std::optional<EditorOutput> output) -> QCoro::Task<> {
                closes.append(outputPathOf(output));
                co_return;
            },
            {}, services);
        harness.host->setPage(page);
        harness.window->show();
        QTRY_VERIFY(page->isVideoInitialized());
        QTRY_VERIFY(page->previewSize().has_value());

        // An opaque 200 x 100 fill in pure yellow, which yellowBox can find both in the preview
        // and in the output.
        QImage logo(200, 100, QImage::Format_RGB32);
        logo.fill(QColor(255, 255, 0));
        const QString logoPath = m_dir.filePath(QStringLiteral("logo.png"));
        QVERIFY(logo.save(logoPath));
        page->watermarkState()->applyPickedImage(logoPath);
        page->watermarkState()->setWatermarkSize(100);
        // After an image is picked, the position is expected to stay at bottom right.
        QCOMPARE(page->watermarkPosition(), WatermarkPosition::bottomRight);
        auto* box = page->findChild<WatermarkPreviewBox*>();
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        harness.shot(QStringLiteral("video_editor_watermark_logo.png"));

        // The logo in the preview, in preview coordinates.
        const QImage shown = box->grab().toImage();
        const QRect inBox = yellowBox(shown);
        QVERIFY(!inBox.isEmpty());
        const qreal ratio = shown.devicePixelRatio();
        const QRectF previewLogo(box->pos().x() + inBox.x() / ratio, box->pos().y() + inBox.y() / ratio,
                                 inBox.width() / ratio, inBox.height() / ratio);
        // The logo must already be 2:1 in the preview, within 0.15, before the output is checked.
        QVERIFY2(qAbs(previewLogo.width() / previewLogo.height() - 2) < 0.15,
                 qPrintable(QStringLiteral("%1x%2").arg(previewLogo.width()).arg(previewLogo.height())));

        QSignalSpy finished(page, &VideoEditorPage::exportFinished);
        spawn(page->exportVideo());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        QCOMPARE(closes.size(), 1);
        QVERIFY(closes.first().has_value());
        const QString framePath = m_dir.filePath(QStringLiteral("logo_frame.png"));
        QVERIFY(MediaFixtures::run(QStringLiteral("ffmpeg"),
                                   {QStringLiteral("-y"), QStringLiteral("-i"), *closes.first(),
                                    QStringLiteral("-frames:v"), QStringLiteral("1"), framePath}));
        const QImage frame(framePath);
        QCOMPARE(frame.size(), QSize(320, 180));
        saveScreenshot(frame, QStringLiteral("video_editor_watermark_logo_output.png"));
        // The yellow pixels in the exported frame, measured the same way as in the preview.
        const QRect burnt = yellowBox(frame);
        const double scale = 320 / page->previewSize()->width();
        const QRectF expected(previewLogo.x() * scale, previewLogo.y() * scale, previewLogo.width() * scale,
                              previewLogo.height() * scale);
        const QString where = QStringLiteral("logo %1,%2 %3x%4, preview's %5,%6 %7x%8")
                                  .arg(burnt.x())
                                  .arg(burnt.y())
                                  .arg(burnt.width())
                                  .arg(burnt.height())
                                  .arg(expected.x(), 0, 'f', 1)
                                  .arg(expected.y(), 0, 'f', 1)
                                  .arg(expected.width(), 0, 'f', 1)
                                  .arg(expected.height(), 0, 'f', 1);
        // Over 20 pixels high, so the aspect ratio below is not dominated by one-pixel rounding.
        QVERIFY2(burnt.height() > 20, qPrintable(where));
        // About twice as wide as high, as the picture is.
        const double aspect = double(burnt.width()) / burnt.height();
        QVERIFY2(aspect > 1.8 && aspect < 2.2, qPrintable(where));
        // Where the preview box shows it (the preview keeps 2 pixels for its frame).
        const double slack = 2 + 2 * scale;
        QVERIFY2(qAbs(burnt.left() - expected.left()) <= slack &&
                     qAbs(burnt.top() - expected.top()) <= slack &&
                     qAbs(burnt.right() + 1 - expected.right()) <= slack &&
                     qAbs(burnt.bottom() + 1 - expected.bottom()) <= slack,
                 qPrintable(where));
    }

    // The page goes while its overlay image is drawn on the worker thread: the run ends there,
    // starts no FFmpeg session and leaves no overlay behind.
    void pageGoneWhileTheOverlayIsDrawn() {
        ViewHarness harness(QSize(900, 700));
        // No real ffmpeg runs here; the fake records each call so the test can check that none was
        // made.
        FakeFFmpegRunner runner;
        const VideoEditorServices services = videoEditorServicesIn(
            m_dir.filePath(QStringLiteral("gone")), &runner, ScriptedVideoController::factory(1000));
        const QString temporary = services.temporaryFolder();
        // QPointer turns null once the page is deleted; no close callback is given.
        QPointer<VideoEditorPage> page = new VideoEditorPage(m_clip, false, {}, {}, services);
        harness.setPage(page);
        QTRY_VERIFY(page->isVideoInitialized());
        QTRY_VERIFY(page->previewSize().has_value());
        page->watermarkTextController()->setText(QStringLiteral("WATERMARK"));
        QVERIFY(page->hasWatermark());

        spawn(page->exportVideo());
        // Deleted right after the export starts, while the overlay is still being drawn on the
        // worker thread.
        delete page.data();
        QVERIFY(!page);
        // Lets the worker task finish, then gives its queued continuation a turn on the event
        // loop.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50);
        QVERIFY(runner.calls().isEmpty());
        QVERIFY(QDir(temporary).entryList({QStringLiteral("watermark_*.png")}, QDir::Files).isEmpty());
    }

private:
    // The bounding box of the yellow pixels (the logo).
    static QRect yellowBox(const QImage& image) {
        QRect box;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Encoding blurs pure yellow, so loose bounds are used: red and green above 160,
                // blue below 110.
                if (c.red() > 160 && c.green() > 160 && c.blue() < 110) {
                    box |= QRect(x, y, 1, 1);
                }
            }
        }
        // An empty rectangle when no pixel matches, since joining a pixel onto an empty QRect
        // yields just that pixel.
        return box;
    }

    QTemporaryDir m_dir;
    QString m_clip;
    std::unique_ptr<FFmpegSessionManager> m_manager;
};

QTEST_MAIN(TestVideoExportWatermark)
#include "tst_video_export_watermark.moc"
