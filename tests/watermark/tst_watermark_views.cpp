/*
 * Drives the watermark widgets against a live VideoEditorWatermarkState: the draggable preview
 * box, the editing card, the image source dialog, and picking through a fake picker. init gives
 * each test a fresh scratch environment, a shown 960 × 900 harness window, and a state parented to
 * that window's page; cleanup destroys the window before the environment. Views are built on the
 * page and read back from the state, so each test checks that a user action on a widget reaches
 * the state and that a state change reaches the widgets. Each test sets the picker's answer to a
 * file, a cancel or an exception, and routes that open later are awaited with QTRY.
 */
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include "features/editor/presentation/widgets/video_editor_watermark_state.h"
#include "features/editor/presentation/widgets/watermark_card.h"
#include "features/editor/presentation/widgets/watermark_preview_layer.h"
#include "features/editor/presentation/widgets/watermark_source_dialog.h"
#include "infrastructure/shared/theme/app_fonts.h"
#include "infrastructure/shared/theme/app_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/toast_view.h"
#include "platform/core/app_exception.h"
#include "platform/paths/app_paths.h"
#include "support/log_capture.h"
#include "support/test_environment.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"
#include "support/wait_for_task.h"

namespace {
// Answers each pick with what the test set: a file, nothing (cancelled) or an error.
class FakeImagePicker : public ImagePickerPlatform {
public:
    // Defaults to a cancelled pick until a test replaces it. It is called inside the coroutine, so
    // an exception it throws comes out of the pick task.
    std::function<std::optional<PickedFile>()> answer = [] { return std::nullopt; };
    // Each source and camera device asked for, in order, so tests can check what the card
    // requested.
    QList<ImageSource> asked;
    QList<CameraDevice> devices;

    QCoro::Task<std::optional<PickedFile>> pickImage(ImageSource source, CameraDevice device) override {
        asked << source;
        devices << device;
        co_return answer();
    }
};

QString writeImage(const QString& path, const QSize& size, const QColor& color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    image.save(path);
    return path;
}

void sendMove(QWidget* widget, const QPoint& at) {
    UiTestKit::moveTo(widget, at);
}
}  // namespace

class WatermarkViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        AppFonts::ensureLoaded();
    }
    // Runs before every test, so no state, widget or file carries over between tests.
    void init() {
        m_environment = std::make_unique<TestEnvironment>();
        m_window = ViewHarness::shown(QSize(960, 900));
        // Parented to the page, so it goes away with the window that cleanup resets.
        m_state = new VideoEditorWatermarkState(m_window->page);
    }
    void cleanup() {
        m_window.reset();
        m_environment.reset();
    }

    void aDragTurnsAnAnchorCustomAtItsPlaceAndStaysInside() {
        m_state->applyPickedImage(writeImage(m_environment->root() + "/red.png", {40, 40}, Qt::red));
        auto* layer = new WatermarkPreviewLayer(m_state, m_window->page);
        layer->setGeometry(0, 0, 640, 360);
        layer->show();
        WatermarkPreviewBox* box = layer->box();
        // A 40 × 40 image at size 100 gives a 100 × 100 box at the default bottom-right anchor:
        // (640 − 100 − 20, 360 − 100 − 20) = (520, 240).
        QCOMPARE(box->geometry(), QRect(520, 240, 100, 100));

        // A click without a move keeps the anchor (and the custom offset as it was).
        UiTestKit::click(box, QPoint(10, 10));
        QCOMPARE(m_state->watermark().position, WatermarkPosition::bottomRight);
        QCOMPARE(m_state->watermark().customOffset, QPointF(50, 50));
        QCOMPARE(box->pos(), QPoint(520, 240));

        UiTestKit::press(box, QPoint(10, 10));
        QCOMPARE(m_state->watermark().position, WatermarkPosition::bottomRight);
        // The first move turns the anchor into custom at the box's place, then moves it.
        sendMove(box, QPoint(10 - 100, 10 - 40));
        QCOMPARE(m_state->watermark().position, WatermarkPosition::custom);
        QCOMPARE(m_state->watermark().customOffset, QPointF(420, 200));
        QCOMPARE(box->pos(), QPoint(420, 200));
        // Far beyond the right and bottom edges: held inside the preview.
        sendMove(box, box->mapFromGlobal(layer->mapToGlobal(QPoint(2000, 2000))));
        // Held at (640 − 100, 360 − 100) = (540, 260).
        QCOMPARE(m_state->watermark().customOffset, QPointF(540, 260));
        sendMove(box, box->mapFromGlobal(layer->mapToGlobal(QPoint(-2000, -2000))));
        QCOMPARE(m_state->watermark().customOffset, QPointF(0, 0));
        UiTestKit::release(box, QPoint(10, 10));
        // Release leaves the box where the last move put it.
        QCOMPARE(box->pos(), QPoint(0, 0));

        // Choosing an anchor moves it there; choosing custom again finds the last offset.
        m_state->setWatermarkPosition(WatermarkPosition::topRight);
        // Top right with the 20-pixel margin: (640 − 100 − 20, 20) = (520, 20). The custom offset
        // (0, 0) is kept for later.
        QCOMPARE(box->pos(), QPoint(520, 20));
        m_state->setWatermarkPosition(WatermarkPosition::custom);
        QCOMPARE(box->pos(), QPoint(0, 0));

        // The keyboard moves a focused box too.
        m_state->setWatermarkPosition(WatermarkPosition::center);
        box->setFocus();
        // From the centre (270, 130), Shift+Right makes the position custom and moves the box 10
        // pixels right, to (280, 130).
        QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(m_state->watermark().position, WatermarkPosition::custom);
        QCOMPARE(m_state->watermark().customOffset, QPointF(280, 130));
    }

    void theBoxHidesWithoutAWatermarkAndShowsALetterboxedImage() {
        auto* layer = new WatermarkPreviewLayer(m_state, m_window->page);
        layer->setGeometry(0, 0, 640, 360);
        layer->show();
        // With no text and no image the box is hidden.
        QVERIFY(!layer->box()->isVisible());
        // Blanks and a break trim to nothing, so this is still no watermark.
        m_state->watermarkTextController()->setText(QStringLiteral(" \n "));
        QVERIFY(!layer->box()->isVisible());
        m_state->applyPickedImage(writeImage(m_environment->root() + "/wide.png", {1600, 900}, Qt::red));
        QVERIFY(layer->box()->isVisible());
        // grab is in device pixels, so the logical probes below are scaled by the ratio.
        const QImage shot = layer->box()->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        // Inside the white border: picture in the middle, nothing above and below it.
        QCOMPARE(shot.pixelColor(QPoint(50, 50) * ratio), QColor(Qt::red));
        QVERIFY(shot.pixelColor(QPoint(50, 10) * ratio) != QColor(Qt::red));
        QCOMPARE(shot.pixelColor(QPoint(50, 1) * ratio), QColor(Qt::white));
    }

    void theCardFollowsTheState() {
        FakeImagePicker picker;
        auto* card = makeCard(picker);
        // With no watermark, the position panel and the clear button are hidden.
        QVERIFY(!card->positionPanel()->isVisible());
        QVERIFY(!card->clearButton()->isVisible());

        QTest::keyClicks(card->textField(), QStringLiteral("My mark"));
        QCOMPARE(m_state->watermark().text, QStringLiteral("My mark"));
        QVERIFY(card->clearButton()->isVisible());
        QVERIFY(card->positionPanel()->isVisible());
        // All ten positions are offered, labelled in words, with Bottom Right selected by default.
        QCOMPARE(card->positionList()->count(), 10);
        QCOMPARE(card->positionList()->currentText(), QStringLiteral("Bottom Right"));
        QCOMPARE(card->sizeValueText(), QStringLiteral("100px"));

        card->sizeSlider()->setSizeValue(137.8);
        QCOMPARE(m_state->watermark().size, 137.8);
        // The shown value drops the fraction: 137.8 reads 137px.
        QCOMPARE(card->sizeValueText(), QStringLiteral("137px"));
        card->sizeSlider()->setFocus();
        // End jumps the slider to its maximum, 200.
        QTest::keyClick(card->sizeSlider(), Qt::Key_End);
        QCOMPARE(m_state->watermark().size, 200.0);

        card->positionList()->setCurrentIndex(0);
        // Qt emits activated only for user choices, not for setCurrentIndex, so the test emits it
        // to reach the card's handler.
        Q_EMIT card->positionList()->activated(0);
        QCOMPARE(m_state->watermark().position, WatermarkPosition::topLeft);

        // The clear button from the keyboard empties the field and hides the panel again.
        card->clearButton()->setFocus();
        QTest::keyClick(card->clearButton(), Qt::Key_Return);
        QCOMPARE(m_state->watermark().text, QString());
        QCOMPARE(card->textField()->text(), QString());
        QVERIFY(!card->positionPanel()->isVisible());
        // Position and size are kept for the next watermark.
        QCOMPARE(m_state->watermark().position, WatermarkPosition::topLeft);
        QCOMPARE(m_state->watermark().size, 200.0);
    }

    // The working copy keeps the extension's case. A camera file already named watermark_ still
    // gets a new, numbered name.
    void pickingMakesAWorkingCopyAndResetsThePlace_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("upper-case extension") << "Photo.PNG"
                                              << ".PNG";
        QTest::newRow("camera jpeg") << "watermark_camera_1.jpg"
                                     << ".jpg";
    }
    void pickingMakesAWorkingCopyAndResetsThePlace() {
        QFETCH(QString, name);
        QFETCH(QString, suffix);
        FakeImagePicker picker;
        auto* card = makeCard(picker);
        const QString source = writeImage(m_environment->root() + "/" + name, {30, 20}, Qt::green);
        picker.answer = [source] { return PickedFile{source}; };
        // A text and a custom place are set first, so the test can see the pick reset the place.
        m_state->watermarkTextController()->setText(QStringLiteral("text"));
        m_state->setWatermarkPosition(WatermarkPosition::custom);
        m_state->setCustomWatermarkOffset(QPointF(12, 34));

        TestTasks::waitFor(card->pickWatermark(ImageSource::camera));
        QCOMPARE(picker.asked, QList<ImageSource>{ImageSource::camera});
        // A camera pick asks for the rear device.
        QCOMPARE(picker.devices, QList<CameraDevice>{CameraDevice::rear});
        const std::optional<QString> copy = m_state->watermark().image;
        QVERIFY(copy);
        QCOMPARE(QFileInfo(*copy).absolutePath(), QDir(AppPaths::temporaryDir()).absolutePath());
        // watermark_, exactly 16 digits and the picked suffix, with nothing else.
        const QRegularExpression pattern(QStringLiteral("^watermark_\\d{16}") +
                                         QRegularExpression::escape(suffix) + QStringLiteral("$"));
        QVERIFY2(pattern.match(QFileInfo(*copy).fileName()).hasMatch(), qPrintable(*copy));
        QFile original(source);
        QFile copied(*copy);
        QVERIFY(original.open(QIODevice::ReadOnly) && copied.open(QIODevice::ReadOnly));
        // The copy is byte-for-byte the picked file.
        QCOMPARE(copied.readAll(), original.readAll());
        // A new image puts the place back to the bottom-right default with offset (50, 50).
        QCOMPARE(m_state->watermark().position, WatermarkPosition::bottomRight);
        QCOMPARE(m_state->watermark().customOffset, QPointF(50, 50));
        QCOMPARE(card->imageTile()->fileNameShown(), QFileInfo(*copy).fileName());
        // The source stays where it was.
        QVERIFY(QFile::exists(source));
    }

    void aCancelledPickChangesNothing() {
        FakeImagePicker picker;
        auto* card = makeCard(picker);
        const QString first = writeImage(m_environment->root() + "/first.png", {10, 10}, Qt::blue);
        m_state->setWatermarkImage(first);
        m_state->setWatermarkPosition(WatermarkPosition::topCenter);
        picker.answer = [] { return std::nullopt; };
        TestTasks::waitFor(card->pickWatermark(ImageSource::gallery));
        QCOMPARE(m_state->watermark().image, std::optional<QString>(first));
        QCOMPARE(m_state->watermark().position, WatermarkPosition::topCenter);
        // A cancel shows no snack bar.
        QVERIFY(!m_window->host->currentSnackBar());
    }

    void aFailedPickIsLoggedAndShownAndKeepsTheImage() {
        FakeImagePicker picker;
        auto* card = makeCard(picker);
        const QString first = writeImage(m_environment->root() + "/first.png", {10, 10}, Qt::blue);
        m_state->setWatermarkImage(first);
        // The throw happens inside the pick, which the card is expected to catch.
        picker.answer = []() -> std::optional<PickedFile> {
            throw AppException(QStringLiteral("camera gone"));
        };
        LogCapture log;
        TestTasks::waitFor(card->pickWatermark(ImageSource::camera));
        // The log and the snack bar word the error differently, but both carry the exception's
        // text form.
        QVERIFY(log.contains(QStringLiteral("Error picking watermark: Exception: camera gone")));
        auto* snack = qobject_cast<SnackBarView*>(m_window->host->currentSnackBar());
        QVERIFY(snack);
        QCOMPARE(snack->message(), QStringLiteral("Error picking image: Exception: camera gone"));
        // The image set before the failed pick is kept.
        QCOMPARE(m_state->watermark().image, std::optional<QString>(first));
    }

    void theSourceDialogOffersRemoveOnlyWithAnImage() {
        FakeImagePicker picker;
        auto* card = makeCard(picker);
        QTest::mouseClick(card->imageTile(), Qt::LeftButton);
        QTRY_VERIFY(m_window->host->topRoute());
        auto* dialog = qobject_cast<WatermarkSourceDialogCard*>(m_window->host->topRoute()->content());
        QVERIFY(dialog);
        // Without an image the dialog offers two sources; with an image a third option, Remove, is
        // added at index 2.
        QCOMPARE(dialog->options().size(), 2);
        shot(m_window->window.get(), QStringLiteral("watermark_source_dialog.png"));
        // Escape closes it; nothing was picked.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!m_window->host->topRoute());
        QVERIFY(picker.asked.isEmpty());

        m_state->setWatermarkImage(writeImage(m_environment->root() + "/a.png", {10, 10}, Qt::blue));
        // From the keyboard: Enter on the focused tile opens it, Remove clears the image.
        card->imageTile()->setFocus();
        QTest::keyClick(card->imageTile(), Qt::Key_Return);
        QTRY_VERIFY(m_window->host->topRoute());
        dialog = qobject_cast<WatermarkSourceDialogCard*>(m_window->host->topRoute()->content());
        QCOMPARE(dialog->options().size(), 3);
        shot(m_window->window.get(), QStringLiteral("watermark_source_dialog_remove.png"));
        // Space on the focused option activates it, as a click would.
        dialog->options().at(2)->setFocus();
        QTest::keyClick(dialog->options().at(2), Qt::Key_Space);
        // QTRY polls, because the image clears and the dialog closes only after the key event is
        // handled.
        QTRY_VERIFY(!m_state->watermark().image);
        QTRY_VERIFY(!m_window->host->topRoute());

        // Gallery: the dialog closes, then the picker is asked.
        QTest::mouseClick(card->imageTile(), Qt::LeftButton);
        QTRY_VERIFY(m_window->host->topRoute());
        dialog = qobject_cast<WatermarkSourceDialogCard*>(m_window->host->topRoute()->content());
        // Option 0 is the gallery; the dialog closes, then the picker is asked.
        UiTestKit::click(dialog->options().at(0));
        QTRY_COMPARE(picker.asked, QList<ImageSource>{ImageSource::gallery});
    }

    // One row for each width and theme; each row saves its own screenshot.
    void renderCardAndBox_data() { ViewRows::addWidthThemeRows(" "); }
    void renderCardAndBox() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        m_window->window->resize(width, 900);
        ThemeScope::set(m_window->window.get(), dark ? AppTheme::dark() : AppTheme::light());
        FakeImagePicker picker;
        // The editor's options panel beside a preview: the card takes what is left of the width.
        auto* preview = new QWidget(m_window->page);
        preview->setAutoFillBackground(true);
        QPalette palette = preview->palette();
        palette.setColor(QPalette::Window, QColor(40, 90, 140));
        preview->setPalette(palette);
        // The preview spans the window width less 20 on each side, at 16:9.
        const int previewWidth = width - 40;
        preview->setGeometry(20, 20, previewWidth, previewWidth * 9 / 16);
        auto* layer = new WatermarkPreviewLayer(m_state, preview);
        layer->setGeometry(preview->rect());
        WatermarkCard::Services services;
        services.picker = &picker;
        services.temporaryFolder = [] { return AppPaths::temporaryDir(); };
        auto* card = new WatermarkCard(m_state, services, m_window->page);
        // The card takes the same width but at most 420.
        const int cardWidth = std::min(width - 40, 420);
        card->setGeometry(20, preview->geometry().bottom() + 20, cardWidth, card->sizeHint().height());
        preview->show();
        card->show();
        m_state->watermarkTextController()->setText(QStringLiteral("@klipvane watermark"));
        m_state->applyPickedImage(
            writeImage(m_environment->root() + "/A very long picture file name indeed.png", {160, 90},
                       QColor(250, 180, 40)));
        // Laid out again once the text and image are set, because the card's height hint can
        // change with its content.
        card->setGeometry(20, preview->geometry().bottom() + 20, cardWidth, card->sizeHint().height());
        // At every row width, the card's minimum width must fit within the width it is given.
        QVERIFY(card->minimumSizeHint().width() <= cardWidth);
        const QImage image =
            shot(m_window->window.get(),
                 QStringLiteral("watermark_card_%1_%2.png").arg(width).arg(dark ? "dark" : "light"));
        // The text line is drawn in white over the preview.
        const QRect box = layer->box()->geometry().translated(preview->pos());
        bool white = false;
        // Scans up to 40 rows above the box's bottom for a near-white pixel, where the text line
        // is drawn below the image.
        for (int y = box.bottom() - 40; y < box.bottom() && !white; ++y) {
            for (int x = box.left(); x < box.right() && !white; ++x) {
                white = image.pixelColor(QPoint(x, y) * image.devicePixelRatio()).lightness() > 245;
            }
        }
        QVERIFY(white);
    }

private:
    // Builds a card with the fake picker and the app's temporary folder, placed at a fixed 380 ×
    // 420 on the page, which owns it.
    WatermarkCard* makeCard(FakeImagePicker& picker) {
        WatermarkCard::Services services;
        services.picker = &picker;
        services.temporaryFolder = [] { return AppPaths::temporaryDir(); };
        auto* card = new WatermarkCard(m_state, services, m_window->page);
        card->setGeometry(20, 20, 380, 420);
        card->show();
        return card;
    }

    // Saves the grab only when a screenshot folder is set in the environment, so ordinary runs
    // write nothing; the image is returned either way.
    QImage shot(QWidget* widget, const QString& name) {
        const QImage image = widget->grab().toImage();
        const QString dir = qEnvironmentVariable("KLIPVANE_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(dir + QLatin1Char('/') + name);
        }
        return image;
    }

    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<ViewHarness> m_window;
    VideoEditorWatermarkState* m_state = nullptr;
};

QTEST_MAIN(WatermarkViewsTest)
#include "tst_watermark_views.moc"
