/*
 * Opens the gallery's trim, compress and watermark sheets in a right-to-left layout and checks
 * what must not mirror, then checks where the watermark text field puts its hint and caret in
 * English and in Arabic. Each test builds a ViewHarness window at the row's width and opens a
 * sheet through its static show call against the shared fake runner. It reads positions in window
 * coordinates through DirectionChecks, then pops the sheet and waits for its captured task before
 * opening the next one.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "features/gallery/presentation/widgets/gallery_media_action_sheet.h"
#include "features/gallery/presentation/widgets/gallery_media_action_sheet_widgets.h"
#include "features/gallery/presentation/widgets/gallery_sheet_text_field.h"
#include "features/gallery/presentation/widgets/gallery_trim_sheet.h"
#include "features/gallery/presentation/widgets/gallery_watermark_sheet.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/app_localizations.h"
#include "support/direction_checks.h"
#include "support/fake_ffmpeg_runner.h"
#include "support/test_environment.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"

using DirectionChecks::boxIn;
using DirectionChecks::Faults;
using DirectionChecks::inkIn;
using DirectionChecks::span;

namespace {
const QString kClip = QStringLiteral("/m/clip.mp4");

// Probe result for a 2000 ms clip with a single video stream; the 500..1500 ms trim range set
// later lies inside it.
MediaProbe twoSecondVideo() {
    MediaProbe probe;
    probe.durationMs = 2000;
    MediaStreamInfo video;
    video.kind = MediaStreamKind::Video;
    probe.streams << video;
    return probe;
}
}  // namespace

// The gallery's trim, compress and watermark sheets in Arabic, checked by where things lie:
// media time and the compression scale run left to right, and the watermark's position grid
// shows the video's frame as it is, its caption naming the cell that is lit. With
// KLIPVANE_SCREENSHOT_DIR set, each sheet is also written there as a PNG.
class GallerySheetsRightToLeftTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<ViewHarness> m_window;
    // Shared by every row; its probe for kClip is registered once in initTestCase, not per row.
    FakeFFmpegRunner m_runner;

private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        prepareViewTests();
        m_runner.setProbe(kClip, twoSecondVideo());
    }
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup() {
        m_window.reset();
        m_env.reset();
        prepareViewTests();
    }

    void sheets_data() { ViewRows::addWidthThemeRows(" ", {640, 960}); }
    void sheets() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        m_window = ViewHarness::shown(QSize(width, 760), dark);
        QWidget* window = m_window->window.get();
        DirectionChecks::useLanguage(window, QStringLiteral("ar"));
        const QString suffix = QStringLiteral("-%1-%2.png").arg(width).arg(ViewRows::themeName(dark));
        const AppLocalizations& l10n = AppLocalizations::of(window);

        // Gathers failed expectations without stopping, so all three sheets are still opened,
        // checked and shot before the final QVERIFY2 reports them together.
        Faults faults;

        // Trim: the arrow keys move a thumb the way they point, the start time lies over the
        // track's start at the left, the end time at the right.
        auto trim =
            UiTestKit::captureText(GalleryTrimSheet::show(window, m_runner, kClip, GalleryMediaKind::video));
        auto* trimSheet = m_window->top<GalleryTrimSheet>();
        QVERIFY(trimSheet);
        // The sheet probes the clip asynchronously, and the range can only be set once that probe
        // has arrived.
        QTRY_VERIFY(!trimSheet->isLoading());
        // 500..1500 ms leaves room on both sides of the start thumb, so a Right and a Left key can
        // each move it visibly.
        trimSheet->setSelectedRange(500, 1500);
        settleViews();
        m_window->shot(QStringLiteral("rtl-gallery-trim") + suffix);
        GallerySlider* range = trimSheet->slider();
        // The window must be active for setFocus to give the slider keyboard focus; otherwise the
        // key clicks below would not reach the thumbs.
        QApplication::setActiveWindow(window);
        range->setFocus(Qt::TabFocusReason);
        QCOMPARE(range->focusedThumb(), 0);
        QTest::keyClick(range, Qt::Key_Right);
        faults.expect(range->start() > 500,
                      QStringLiteral("Right moved the start to %1").arg(range->start()));
        // The first Left only undoes the Right, and the second takes the start below 500, which
        // shows Left moves it leftward even in a right-to-left window.
        QTest::keyClick(range, Qt::Key_Left);
        QTest::keyClick(range, Qt::Key_Left);
        faults.expect(range->start() < 500, QStringLiteral("Left moved the start to %1").arg(range->start()));
        const QRect start = inkIn(trimSheet->findChild<AppText*>(QStringLiteral("galleryTrimStart")), window);
        const QRect end = inkIn(trimSheet->findChild<AppText*>(QStringLiteral("galleryTrimEnd")), window);
        faults.expectLeftToRight({start, end}, QStringLiteral("start and end times"));
        // The thumb centre is mapped from slider to window coordinates so that it can be compared
        // with the time labels' rectangles; with the thumb at x 120, the start centred at 100 and
        // the end at 500, 20 < 380 passes.
        const int startThumb = range->mapTo(window, range->thumbCentre(0).toPoint()).x();
        faults.expect(std::abs(startThumb - start.center().x()) < std::abs(startThumb - end.center().x()),
                      QStringLiteral("the start thumb at %1 is nearer the end time").arg(startThumb));
        // Waiting on done after the pop keeps the trim sheet from still being the top overlay when
        // the compress sheet is looked up.
        OverlayHost::pop(m_window->topContent());
        QTRY_VERIFY(trim->done);

        // Compress: "Best quality" at the left over the knob at 0, "Smallest file" at the right.
        auto compress = UiTestKit::captureText(
            GalleryMediaActionSheet::showCompress(window, m_runner, kClip, GalleryMediaKind::video));
        auto* compressSheet = m_window->top<GalleryMediaActionSheet>();
        QVERIFY(compressSheet);
        compressSheet->setCompressionLevel(0);
        settleViews();
        m_window->shot(QStringLiteral("rtl-gallery-compress") + suffix);
        QRect best;
        QRect smallest;
        // The two edge labels are told apart only by their text, compared case-insensitively with
        // the localized strings.
        for (GalleryCompressionEdgeLabel* edge :
             compressSheet->findChildren<GalleryCompressionEdgeLabel*>()) {
            if (edge->label().compare(l10n.galleryBestQuality(), Qt::CaseInsensitive) == 0) {
                best = inkIn(edge, window);
            } else if (edge->label().compare(l10n.gallerySmallestFile(), Qt::CaseInsensitive) == 0) {
                smallest = inkIn(edge, window);
            }
        }
        // A label that was not found leaves its rectangle as an empty default QRect, so the test
        // stops here before the order check compares nothing.
        QVERIFY(!best.isEmpty() && !smallest.isEmpty());
        faults.expectLeftToRight({best, smallest}, QStringLiteral("best quality, smallest file"));
        GallerySlider* level = compressSheet->slider();
        const int knob = level->mapTo(window, level->thumbCentre(1).toPoint()).x();
        // Accepts a knob from 16 px left of the label's left edge up to its right edge: with the
        // label spanning 100..180, knob x 84..180 passes.
        faults.expect(knob >= best.left() - 16 && knob <= best.right(),
                      QStringLiteral("the knob at 0 is at %1, best quality at %2").arg(knob).arg(span(best)));
        OverlayHost::pop(m_window->topContent());
        QTRY_VERIFY(compress->done);

        // Watermark: with "Bottom Right" chosen the bottom right cell is lit; a tap on the top
        // left cell chooses "Top Left".
        auto watermark = UiTestKit::captureText(GalleryWatermarkSheet::show(window, m_runner, kClip));
        auto* watermarkSheet = m_window->top<GalleryWatermarkSheet>();
        QVERIFY(watermarkSheet);
        watermarkSheet->textField()->setText(QStringLiteral("Klipvane"));
        settleViews();
        m_window->shot(QStringLiteral("rtl-gallery-watermark") + suffix);
        QCOMPARE(watermarkSheet->selectedPosition(), GalleryWatermarkPosition::bottomRight);
        QCOMPARE(watermarkSheet->positionLabelText(), l10n.watermarkPositionBottomRight());
        const QList<QWidget*> cells = watermarkSheet->cells();
        QCOMPARE(cells.size(), 9);
        // Picks the cell whose centre lies furthest in the given directions: 1 favours larger x or
        // y, and -1 flips the comparison to favour smaller ones. A cell replaces the current pick
        // only if it is at least as far along both axes, so with centres at x 100, 200, 300 and y
        // 50, 150, 250 the pick for (1, 1) ends at (300, 250) and the pick for (-1, -1) at (100,
        // 50), whatever the list order.
        const auto cornerCell = [&](int sideways, int down) {
            QWidget* corner = cells.first();
            for (QWidget* cell : cells) {
                const QPoint at = boxIn(cell, window).center();
                const QPoint best = boxIn(corner, window).center();
                if (at.x() * sideways >= best.x() * sideways && at.y() * down >= best.y() * down) {
                    corner = cell;
                }
            }
            return static_cast<QAbstractButton*>(corner);
        };
        QAbstractButton* bottomRight = cornerCell(1, 1);
        // Corners are found by screen position rather than by list index, so a grid mirrored for
        // right-to-left would pick cells whose lit state and chosen position do not match.
        QAbstractButton* topLeft = cornerCell(-1, -1);
        faults.expect(bottomRight->isChecked(), QStringLiteral("the bottom right cell is not lit"));
        UiTestKit::click(topLeft);
        faults.expect(
            watermarkSheet->selectedPosition() == GalleryWatermarkPosition::topLeft &&
                watermarkSheet->positionLabelText() == l10n.watermarkPositionTopLeft(),
            QStringLiteral("a tap on the top left cell chose ") + watermarkSheet->positionLabelText());
        faults.expect(topLeft->isChecked(), QStringLiteral("the tapped top left cell is not lit"));
        OverlayHost::pop(m_window->topContent());
        QTRY_VERIFY(watermark->done);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.text()));
    }

    // The watermark's text field, empty: its hint and its caret at the reading start (the right
    // in Arabic); typed, a Latin text at the left.
    void watermarkFieldStartsAtTheReadingSide_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        for (const char* language : {"en", "ar"}) {
            for (int width : ViewRows::widths()) {
                QTest::addRow("%s-%d", language, width) << QString::fromLatin1(language) << width;
            }
        }
    }
    void watermarkFieldStartsAtTheReadingSide() {
        QFETCH(QString, language);
        QFETCH(int, width);
        m_window = ViewHarness::shown(QSize(width, 760), false);
        QWidget* window = m_window->window.get();
        DirectionChecks::useLanguage(window, language);
        const bool rightToLeft = language == QStringLiteral("ar");
        auto watermark = UiTestKit::captureText(GalleryWatermarkSheet::show(window, m_runner, kClip));
        auto* sheet = m_window->top<GalleryWatermarkSheet>();
        QVERIFY(sheet);
        GallerySheetTextField* field = sheet->textField();
        settleViews();
        m_window->shot(QStringLiteral("watermark-field-%1.png").arg(QTest::currentDataTag()));
        QCOMPARE(field->isRightToLeft(), rightToLeft);

        // The hint: what a blank text (no hint drawn) takes away from the empty field.
        const QImage withHint = field->grab().toImage();
        // A single space makes the field non-empty while its frame and background stay the same,
        // so the two grabs differ only where the hint was painted.
        field->setText(QStringLiteral(" "));
        const QImage without = field->grab().toImage();
        field->clear();
        // left starts past the last column and right before the first, so right stays -1 when no
        // pixel differs; the scan below leaves them at the outermost differing columns.
        int left = field->width();
        int right = -1;
        for (int y = 0; y < withHint.height(); ++y) {
            for (int x = 0; x < withHint.width(); ++x) {
                if (withHint.pixel(x, y) != without.pixel(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        QVERIFY2(right >= 0, "no hint drawn");
        // Past the middle on the reading side, and reaching the field's inset there.
        const int inset = 24;
        // For a field 400 px wide, Arabic needs the hint's right edge past 376 and its left edge
        // past 100; English only needs its left edge under 24.
        if (rightToLeft) {
            QVERIFY2(
                right > field->width() - inset && left > field->width() / 4,
                qPrintable(
                    QStringLiteral("the hint spans %1..%2 of %3").arg(left).arg(right).arg(field->width())));
        } else {
            QVERIFY2(left < inset, qPrintable(QStringLiteral("the hint starts at %1").arg(left)));
        }

        // The caret, drawn where the field's text would start.
        QApplication::setActiveWindow(window);
        field->setFocus(Qt::MouseFocusReason);
        field->grab();
        const int caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        // The caret gets 8 px more slack than the hint: it must lie within 32 px of the right edge
        // in Arabic, or of the left edge in English.
        QVERIFY2(
            rightToLeft ? caret > field->width() - inset - 8 : caret < inset + 8,
            qPrintable(
                QStringLiteral("the empty field's caret is at %1 of %2").arg(caret).arg(field->width())));
        // Latin letters lay out left to right even in an Arabic field, so after typing, the caret
        // at the text's end is expected in the left half.
        QTest::keyClicks(field, QStringLiteral("Klipvane"));
        field->grab();
        QVERIFY2(field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() < field->width() / 2,
                 "a Latin watermark text is not at the left");
        OverlayHost::pop(m_window->topContent());
        QTRY_VERIFY(watermark->done);
    }
};

QTEST_MAIN(GallerySheetsRightToLeftTest)
#include "tst_sheets_right_to_left.moc"
