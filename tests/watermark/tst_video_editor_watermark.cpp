/*
 * Checks the watermark model without widgets: how typed text becomes one line, how the slider maps
 * to a font size, where the box lands in a preview, and how the overlay picture is rendered and
 * written to disk. The geometry tests are data-driven rows, and their expected numbers follow from
 * a 20-pixel anchor margin and a 0.28 font factor, as the rows below work out. The file-writing
 * tests wait on the returned tasks with TestTasks::waitFor and expect failures as an AppException,
 * then check that no watermark_ file is left. initTestCase loads the app fonts once, before any
 * row runs.
 */
#include <QDir>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QTest>

#include "features/editor/presentation/widgets/video_editor_watermark.h"
#include "infrastructure/shared/theme/app_fonts.h"
#include "platform/core/app_exception.h"
#include "support/small_disk.h"
#include "support/test_environment.h"
#include "support/wait_for_task.h"

namespace {
// Builds a watermark with only text and a slider size; every other field keeps its default, so no
// image is set. The default size of 100 maps to font size 28 in the rows below.
VideoEditorWatermark textOnly(const QString& text, double size = 100) {
    VideoEditorWatermark watermark;
    watermark.text = text;
    watermark.size = size;
    return watermark;
}

// Writes a solid-colour RGB32 picture into the folder and returns its absolute path; QImage::save
// picks the file format from the name's extension.
QString writeImage(const QString& folder, const QString& name, const QSize& size, const QColor& color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const QString path = QDir(folder).absoluteFilePath(name);
    image.save(path);
    return path;
}

// The first row (from the top) holding a pixel brighter than mid grey and mostly opaque.
int firstBrightRow(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && c.lightness() > 200) {
                return y;
            }
        }
    }
    // -1 when no pixel qualifies, which fails the callers' lower-bound checks.
    return -1;
}
}  // namespace

class VideoEditorWatermarkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Loads the app fonts before any test, so text advances and metrics are measured with them.
    void initTestCase() { AppFonts::ensureLoaded(); }

    // Each row pairs what is typed with the one line expected: the ends are trimmed and each
    // break, \n or \r\n, becomes one space, so first\nsecond\r\nthird reads first second third.
    // Input made only of blanks and breaks collapses to empty.
    void typedTextBecomesOneTrimmedLine_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << "Klipvane"
                               << "Klipvane";
        QTest::newRow("padded") << "  my clip  "
                                << "my clip";
        QTest::newRow("line breaks") << "first\nsecond\r\nthird"
                                     << "first second third";
        QTest::newRow("only spaces and breaks") << "  \n \r\n  "
                                                << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void typedTextBecomesOneTrimmedLine() {
        QFETCH(QString, typed);
        QFETCH(QString, line);
        const VideoEditorWatermark watermark = textOnly(typed);
        QCOMPARE(watermark.watermarkText(), line);
        // Text alone counts as a watermark only when its line is non-empty, while an image path
        // makes it count even with empty text; the path is never written to disk here.
        QCOMPARE(watermark.hasWatermark(), !line.isEmpty());
        VideoEditorWatermark withImage = watermark;
        withImage.image = QStringLiteral("/any.png");
        QVERIFY(withImage.hasWatermark());
    }

    // The font size is 0.28 times the slider value, held between 14 and 36: 40 gives 11.2 and 45
    // gives 12.6, both raised to 14; 100 gives 28, 125 gives 35, and 200 gives 56, cut to 36.
    void fontSizeFollowsTheSlider_data() {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("fontSize");
        QTest::newRow("40") << 40.0 << 14.0;
        QTest::newRow("45 still at the floor") << 45.0 << 14.0;
        QTest::newRow("100") << 100.0 << 28.0;
        QTest::newRow("125") << 125.0 << 35.0;
        QTest::newRow("200") << 200.0 << 36.0;
    }
    void fontSizeFollowsTheSlider() {
        QFETCH(double, size);
        QFETCH(double, fontSize);
        QCOMPARE(textOnly(QStringLiteral("x"), size).watermarkFontSize(), fontSize);
    }

    void geometry_data() {
        QTest::addColumn<bool>("withImage");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("size");
        QTest::addColumn<QSizeF>("preview");
        QTest::addColumn<int>("position");
        QTest::addColumn<QPointF>("custom");
        QTest::addColumn<double>("maxTextWidth");
        QTest::addColumn<QPointF>("topLeft");
        // Offset passed by the anchored rows; with an anchor it is stored, but the expected place
        // does not depend on it.
        const QPointF defaultOffset(50, 50);
        const int bottomRight = int(WatermarkPosition::bottomRight);
        // At size 100 with an image the box is 100 × 100, and anchors keep a 20-pixel margin: (640
        // − 100 − 20, 360 − 100 − 20) = (520, 240). Every 640-wide row with an image expects the
        // same 492 allowance, whatever the anchor or size.
        QTest::newRow("image only at bottom right") << true << "" << 100.0 << QSizeF(640, 360) << bottomRight
                                                    << defaultOffset << 492.0 << QPointF(520, 240);
        QTest::newRow("image only at top left")
            << true << "" << 100.0 << QSizeF(640, 360) << int(WatermarkPosition::topLeft) << defaultOffset
            << 492.0 << QPointF(20, 20);
        // Centred at size 80: ((640 − 80) / 2, (360 − 80) / 2) = (280, 140).
        QTest::newRow("image only centred")
            << true << "" << 80.0 << QSizeF(640, 360) << int(WatermarkPosition::center) << defaultOffset
            << 492.0 << QPointF(280, 140);
        // Bottom centre at size 60: ((640 − 60) / 2, 360 − 60 − 20) = (290, 280).
        QTest::newRow("image only at bottom centre")
            << true << "" << 60.0 << QSizeF(640, 360) << int(WatermarkPosition::bottomCenter) << defaultOffset
            << 492.0 << QPointF(290, 280);
        QTest::newRow("custom inside")
            << true << "" << 100.0 << QSizeF(640, 360) << int(WatermarkPosition::custom) << QPointF(120, 30)
            << 492.0 << QPointF(120, 30);
        // A custom offset is held within 0 and preview minus box: x 900 becomes 640 − 100 = 540,
        // and y −40 becomes 0.
        QTest::newRow("custom clamped to the far edges")
            << true << "" << 100.0 << QSizeF(640, 360) << int(WatermarkPosition::custom) << QPointF(900, -40)
            << 492.0 << QPointF(540, 0);
        // The 200-wide box cannot fit the 150-wide preview, so x is expected at 0, while y 50 fits
        // the 300-high preview and stays. The allowance is 150 − 2 × 20 = 110.
        QTest::newRow("box wider than the preview at custom")
            << true << "" << 200.0 << QSizeF(150, 300) << int(WatermarkPosition::custom) << QPointF(50, 50)
            << 110.0 << QPointF(0, 50);
        // Anchored places are not clamped: bottom right of a 200 box on 150 × 120 is (150 − 200 −
        // 20, 120 − 200 − 20) = (−70, −100).
        QTest::newRow("anchor stays negative when it cannot fit")
            << true << "" << 200.0 << QSizeF(150, 120) << int(WatermarkPosition::bottomRight) << defaultOffset
            << 110.0 << QPointF(-70, -100);
        // Text only on a 100-wide preview: the allowance is the usable width 100 − 2 × 20 = 60,
        // and top left sits at the 20-pixel margin.
        QTest::newRow("narrow preview floors the allowance at the usable width")
            << false << "A" << 100.0 << QSizeF(100, 100) << int(WatermarkPosition::topLeft) << defaultOffset
            << 60.0 << QPointF(20, 20);
    }
    void geometry() {
        QFETCH(bool, withImage);
        QFETCH(QString, text);
        QFETCH(double, size);
        QFETCH(QSizeF, preview);
        QFETCH(int, position);
        QFETCH(QPointF, custom);
        QFETCH(double, maxTextWidth);
        QFETCH(QPointF, topLeft);
        VideoEditorWatermark watermark = textOnly(text, size);
        if (withImage) {
            watermark.image = QStringLiteral("/any.png");
        }
        // The row carries the position as an int, so this casts it back using the enum's numeric
        // values.
        watermark.position = WatermarkPosition(position);
        watermark.customOffset = custom;
        QCOMPARE(watermark.watermarkTextMaxWidth(preview), maxTextWidth);
        QCOMPARE(watermark.calculateWatermarkPosition(preview), topLeft);
    }

    void textOnlyBoxOnA640Preview() {
        const VideoEditorWatermark watermark = textOnly(QStringLiteral("Klip"));
        const QSizeF preview(640, 360);
        // Text only on a 640-wide preview allows 564, more than the 492 left when an image is
        // present.
        QCOMPARE(watermark.watermarkTextMaxWidth(preview), 564.0);
        // A short text keeps the slider's font size: 28.
        QCOMPARE(watermark.resolveWatermarkTextFontSize(564 - 28), 28.0);
        // The bare width of the text at size 28; the text part adds 28 to it at this size.
        const double advance = VideoEditorWatermark::textAdvance(QStringLiteral("Klip"), 28);
        const QSizeF part = watermark.measureWatermarkTextSize(preview);
        QCOMPARE(part.width(), advance + 28);
        // One line is 1.15 x the size, whatever the font's own spacing, plus 6 above and below.
        QVERIFY(qFuzzyCompare(part.height(), 28 * 1.15 + 12));
        // With no image the whole box is just the text part.
        QCOMPARE(watermark.getWatermarkPreviewSize(preview), part);
        // Shows the 1.15 line height is the watermark's own rule, because the font's real line
        // spacing differs from it.
        QVERIFY(QFontMetricsF(VideoEditorWatermark::watermarkTextFont(28)).lineSpacing() != 28 * 1.15);
    }

    void imageAndTextStackWithAGap() {
        VideoEditorWatermark watermark = textOnly(QStringLiteral("Hi"));
        watermark.image = QStringLiteral("/any.png");
        const QSizeF preview(640, 360);
        const QSizeF part = watermark.measureWatermarkTextSize(preview);
        const QSizeF box = watermark.getWatermarkPreviewSize(preview);
        // The box is as wide as the wider of the 100-pixel image square and the text part, and
        // stacks them: 100, an 8-pixel gap, then the text height.
        QCOMPARE(box.width(), std::max(100.0, part.width()));
        QCOMPARE(box.height(), 100 + 8 + part.height());
        watermark.text.clear();
        watermark.image.reset();
        // With neither text nor image the box is 0 × 0.
        QCOMPARE(watermark.getWatermarkPreviewSize(preview), QSizeF(0, 0));
    }

    void aLongTextShrinksStepByStepDownToTen() {
        const QString longText =
            QStringLiteral("A watermark text that is far too long for any small preview at all");
        const VideoEditorWatermark watermark = textOnly(longText);
        // Nothing fits: the floor of 10, at scale 1 and at scale 3.
        QCOMPARE(watermark.resolveWatermarkTextFontSize(40), 10.0);
        // At scale 3 the floor scales too: 10 × 3 = 30.
        QCOMPARE(watermark.resolveWatermarkTextFontSize(120, 3), 30.0);
        // A width between: the largest whole size going down from 28 that fits.
        const double limit = VideoEditorWatermark::textAdvance(longText, 19) + 0.5;
        const double chosen = watermark.resolveWatermarkTextFontSize(limit);
        QCOMPARE(chosen, 19.0);
        QVERIFY(VideoEditorWatermark::textAdvance(longText, chosen + 1) > limit);
        // The text part is then cut at the available width.
        const QSizeF part = watermark.measureWatermarkTextSize(QSizeF(300, 200));
        QCOMPARE(part.width(), watermark.watermarkTextMaxWidth(QSizeF(300, 200)));
        QVERIFY(qFuzzyCompare(part.height(), 10 * 1.15 + 12));
    }

    void overlayOfTextAtScaleThree() {
        // Supplies the scratch folder whose root receives the overlay file.
        TestEnvironment environment;
        const VideoEditorWatermark watermark = textOnly(QStringLiteral("Klipvane"));
        const QSizeF preview(640, 360);
        const QSizeF box = watermark.getWatermarkPreviewSize(preview);
        const QString path = TestTasks::waitFor(
            watermark.createWatermarkOverlayFile(environment.root(), preview, 3, QStringLiteral("no png")));
        QVERIFY(QFileInfo(path).fileName().startsWith(QLatin1String("watermark_")));
        QVERIFY(path.endsWith(QLatin1String(".png")));
        QImageReader reader(path);
        // Checks that the bytes are PNG, not only that the name ends in .png.
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage overlay = reader.read().convertToFormat(QImage::Format_ARGB32);
        // The canvas is the preview box times the scale, with each side rounded.
        QCOMPARE(overlay.size(),
                 QSize(int(std::lround(box.width() * 3)), int(std::lround(box.height() * 3))));
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(overlay.width() - 1, 0), QPoint(0, overlay.height() - 1),
              QPoint(overlay.width() - 1, overlay.height() - 1)}) {
            // All four corners are fully transparent, so the canvas has no background fill.
            QCOMPARE(overlay.pixelColor(corner).alpha(), 0);
        }
        // The white text begins below the 6 x 3 pixels of padding.
        const int textTop = firstBrightRow(overlay);
        // On failure the message shows the row that was found.
        QVERIFY2(textTop >= 18, qPrintable(QString::number(textTop)));
        QVERIFY(textTop < overlay.height() / 2);
    }

    void overlayCanvasIsTheBoxTimesTheScaleRounded() {
        // A 200 x 46 box at scale 3 is a 600 x 138 canvas: found by letting the text pick
        // the width and the slider the height (46 = 12 + 1.15 x 29.565...).
        VideoEditorWatermark watermark = textOnly(QStringLiteral("Mark"), 29.565217 / 0.28);
        const QSizeF box = watermark.getWatermarkPreviewSize(QSizeF(640, 360));
        // The loose tolerance only confirms the box is about 46 high; the exact canvas checks
        // follow.
        QVERIFY(qAbs(box.height() - 46) < 0.6);
        // Renders the picture in memory, without writing a file.
        const QImage overlay = watermark.renderWatermarkOverlay(QSizeF(640, 360), 3);
        QCOMPARE(overlay.height(), int(std::lround(box.height() * 3)));
        QCOMPARE(overlay.width(), int(std::lround(box.width() * 3)));
    }

    // The picture keeps its shape in the overlay, as the preview shows it: fitted inside the
    // square and centred in it; a square picture fills the square.
    void anImageIsFittedInsideTheSquare_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("painted");
        // At scale 2 the square is 200 x 200.
        QTest::newRow("wide 16:9") << QSize(1600, 900) << QRect(0, 44, 200, 112);
        QTest::newRow("wide 2:1") << QSize(200, 100) << QRect(0, 50, 200, 100);
        QTest::newRow("tall 1:2") << QSize(100, 200) << QRect(50, 0, 100, 200);
        QTest::newRow("square") << QSize(64, 64) << QRect(0, 0, 200, 200);
    }
    void anImageIsFittedInsideTheSquare() {
        QFETCH(QSize, picture);
        QFETCH(QRect, painted);
        TestEnvironment environment;
        VideoEditorWatermark watermark;
        watermark.image = writeImage(environment.root(), QStringLiteral("picture.png"), picture, Qt::red);
        watermark.size = 100;
        const QImage overlay = watermark.renderWatermarkOverlay(QSizeF(640, 360), 2);
        QCOMPARE(overlay.size(), QSize(200, 200));
        // Union of all strongly red, mostly opaque pixels, giving the bounding rectangle of the
        // painted picture.
        QRect red;
        for (int y = 0; y < overlay.height(); ++y) {
            for (int x = 0; x < overlay.width(); ++x) {
                const QColor c = overlay.pixelColor(x, y);
                if (c.alpha() > 128 && c.red() > 200 && c.green() < 40) {
                    red |= QRect(x, y, 1, 1);
                }
            }
        }
        const QString found =
            QStringLiteral("%1,%2 %3x%4").arg(red.x()).arg(red.y()).arg(red.width()).arg(red.height());
        // Each edge may be off by one pixel, to absorb fractional edges such as 43.75.
        QVERIFY2(qAbs(red.left() - painted.left()) <= 1 && qAbs(red.top() - painted.top()) <= 1 &&
                     qAbs(red.right() - painted.right()) <= 1 && qAbs(red.bottom() - painted.bottom()) <= 1,
                 qPrintable(found));
        // Outside the picture the square stays clear.
        if (painted.top() > 2) {
            // Checked only when there is a band above the picture for (100, 1) to fall in.
            QCOMPARE(overlay.pixelColor(100, 1).alpha(), 0);
        }
        if (painted.left() > 2) {
            QCOMPARE(overlay.pixelColor(1, 100).alpha(), 0);
        }
        // The middle of the fitted picture is pure red, not blended with the clear canvas.
        QCOMPARE(overlay.pixelColor(painted.center()), QColor(Qt::red));
    }

    void imageAboveTextInTheOverlay() {
        TestEnvironment environment;
        VideoEditorWatermark watermark = textOnly(QStringLiteral("Hi"));
        // A square 50 × 50 picture fills the 100-pixel square, so a probe at its centre finds
        // blue.
        watermark.image = writeImage(environment.root(), QStringLiteral("blue.jpg"), QSize(50, 50), Qt::blue);
        const QImage overlay = watermark.renderWatermarkOverlay(QSizeF(640, 360), 1);
        const QSizeF box = watermark.getWatermarkPreviewSize(QSizeF(640, 360));
        QCOMPARE(overlay.size(), QSize(int(std::lround(box.width())), int(std::lround(box.height()))));
        // The 100-pixel square is centred across the box, which the text part can make wider.
        const int left = (overlay.width() - 100) / 2;
        QVERIFY(overlay.pixelColor(left + 50, 50).blue() > 200);
        // The text sits below the image and its 8-pixel gap.
        QVERIFY(firstBrightRow(overlay.copy(0, 100, overlay.width(), overlay.height() - 100)) >= 8 + 6);
    }

    void anUnreadableImageFailsTheOverlayWithItsError() {
        TestEnvironment environment;
        VideoEditorWatermark watermark;
        const QString broken = QDir(environment.root()).absoluteFilePath(QStringLiteral("broken.png"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Bytes that no image reader recognises, so loading the picture fails.
        file.write("not a picture");
        file.close();
        watermark.image = broken;
        // The task's failure reaches the test as an AppException thrown out of waitFor.
        try {
            TestTasks::waitFor(watermark.createWatermarkOverlayFile(environment.root(), QSizeF(640, 360), 1,
                                                                    QStringLiteral("Failed to generate")));
            QFAIL("the overlay should fail");
        } catch (const AppException& error) {
            QVERIFY(!error.message().isEmpty());
            // text() puts Exception: in front of the message, the same form the views' error
            // messages show.
            QVERIFY(error.text().startsWith(QLatin1String("Exception: ")));
        }
        // A failed overlay leaves no watermark_ file in the folder.
        QCOMPARE(QDir(environment.root()).entryList({QStringLiteral("watermark_*")}).size(), 0);
    }

    // The working-copy name is watermark_, then the given number, then the picked file's last
    // extension with its case kept. Only the part after the last dot counts, and a name with no
    // dot, or only a leading one, gets no suffix.
    void workingCopiesKeepTheExtensionAsPicked_data() {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("upper case") << "/pics/Photo.PNG"
                                    << ".PNG";
        QTest::newRow("jpeg") << "/pics/shot.jpeg"
                              << ".jpeg";
        QTest::newRow("two dots") << "/pics/archive.tar.gz"
                                  << ".gz";
        QTest::newRow("none") << "/pics/README"
                              << "";
        QTest::newRow("hidden file") << "/pics/.hidden"
                                     << "";
    }
    void workingCopiesKeepTheExtensionAsPicked() {
        QFETCH(QString, picked);
        QFETCH(QString, suffix);
        // A fixed number makes the expected name exact.
        QCOMPARE(VideoEditorWatermark::workingCopyName(picked, 1734567890123456),
                 QStringLiteral("watermark_1734567890123456") + suffix);
    }

    // The files the video editor writes for a watermark, onto a full disk: the failure names
    // the system's reason, and nothing half-written stays.
    void writesOntoAFullDiskNameIt_data() {
        QTest::addColumn<bool>("workingCopy");  // else the overlay picture of an export
        QTest::addColumn<bool>("fullBefore");   // else the disk fills during the write
        QTest::newRow("working copy, disk full before") << true << true;
        QTest::newRow("working copy, disk fills during the copy") << true << false;
        QTest::newRow("overlay picture, disk full before") << false << true;
    }
    void writesOntoAFullDiskNameIt() {
        QFETCH(bool, workingCopy);
        QFETCH(bool, fullBefore);
        TestEnvironment environment;
        // The copy takes the bytes as they are: 256 KiB, more than the disk holds.
        const QString picked = QDir(environment.root()).absoluteFilePath(QStringLiteral("picked.png"));
        QFile file(picked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(256 * 1024, 'p'));
        file.close();
        // A 64 KiB file system under the scratch folder; mounting it needs root, so without root
        // the test is skipped rather than failed.
        SmallDisk disk(QDir(environment.root()).filePath(QStringLiteral("disk")), 64);
        if (!disk.isMounted()) {
            QSKIP("Mounting a small file system needs root");
        }
        if (fullBefore) {
            // The first write must already meet a full disk.
            QVERIFY(disk.fillUp());
        } else {
            // Otherwise the 256 KiB source must exceed the 64 KiB disk, so the copy runs out
            // partway through.
            QVERIFY(QFileInfo(picked).size() > 64 * 1024);
        }
        QString message;
        try {
            if (workingCopy) {
                TestTasks::waitFor(VideoEditorWatermark::createWatermarkWorkingCopy(picked, disk.folder()));
            } else {
                // A text-only overlay at scale 2, written onto the small disk.
                TestTasks::waitFor(textOnly(QStringLiteral("Klipvane"))
                                       .createWatermarkOverlayFile(disk.folder(), QSizeF(640, 360), 2,
                                                                   QStringLiteral("no png")));
            }
            QFAIL("written onto a full disk");
        } catch (const AppException& error) {
            message = error.message();
        }
        QVERIFY2(message.endsWith(QLatin1String("No space left on device")), qPrintable(message));
        // errno's own words, not Qt's vaguer "Failure to write block" in front of them.
        QVERIFY2(!message.contains(QLatin1String("Failure")), qPrintable(message));
        // No watermark_ file, complete or partial, remains on the small disk.
        QCOMPARE(QDir(disk.folder()).entryList({QStringLiteral("watermark_*")}, QDir::Files), QStringList());
    }

    void positionsHaveTheirTextForm() {
        // Ten positions, with bottomRight at index 8; the text form is the enum's name, a dot,
        // then the value's name.
        QCOMPARE(kAllWatermarkPositions.size(), size_t(10));
        QCOMPARE(watermarkPositionToString(WatermarkPosition::topLeft),
                 QStringLiteral("WatermarkPosition.topLeft"));
        QCOMPARE(watermarkPositionToString(WatermarkPosition::custom),
                 QStringLiteral("WatermarkPosition.custom"));
        QCOMPARE(kAllWatermarkPositions[8], WatermarkPosition::bottomRight);
    }
};

QTEST_MAIN(VideoEditorWatermarkTest)
#include "tst_video_editor_watermark.moc"
