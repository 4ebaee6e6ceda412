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

namespace {
const QString kClip = QStringLiteral("/m/clip.mp4");

// The box of what `widget` paints, in `root`'s coordinates.
QRect inkIn(QWidget* widget, const QWidget* root) {
    return DirectionChecks::inkBox(widget).translated(widget->mapTo(root, QPoint(0, 0)));
}

QString describe(const QRect& a, const QRect& b) {
    return QStringLiteral("%1..%2 vs %3..%4").arg(a.left()).arg(a.right()).arg(b.left()).arg(b.right());
}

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

        // Trim: the start time over the track's start at the left, the end time at the right,
        // and the arrow keys move a thumb the way they point.
        auto trim =
            UiTestKit::captureText(GalleryTrimSheet::show(window, m_runner, kClip, GalleryMediaKind::video));
        auto* trimSheet = m_window->top<GalleryTrimSheet>();
        QVERIFY(trimSheet);
        QTRY_VERIFY(!trimSheet->isLoading());
        trimSheet->setSelectedRange(500, 1500);
        settleViews();
        m_window->shot(QStringLiteral("rtl-gallery-trim") + suffix);
        const QRect start = inkIn(trimSheet->findChild<AppText*>(QStringLiteral("galleryTrimStart")), window);
        const QRect end = inkIn(trimSheet->findChild<AppText*>(QStringLiteral("galleryTrimEnd")), window);
        QVERIFY2(start.right() < end.left(), qPrintable(describe(start, end)));
        GallerySlider* range = trimSheet->slider();
        const int startThumb = range->mapTo(window, range->thumbCentre(0).toPoint()).x();
        const int endThumb = range->mapTo(window, range->thumbCentre(1).toPoint()).x();
        QVERIFY(startThumb < endThumb);
        QVERIFY2(std::abs(startThumb - start.center().x()) < std::abs(startThumb - end.center().x()),
                 qPrintable(QString::number(startThumb)));
        QApplication::setActiveWindow(window);
        range->setFocus(Qt::TabFocusReason);
        QCOMPARE(range->focusedThumb(), 0);
        QTest::keyClick(range, Qt::Key_Right);
        QVERIFY2(range->start() > 500, qPrintable(QString::number(range->start())));
        QTest::keyClick(range, Qt::Key_Left);
        QTest::keyClick(range, Qt::Key_Left);
        QVERIFY2(range->start() < 500, qPrintable(QString::number(range->start())));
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
        for (GalleryCompressionEdgeLabel* edge :
             compressSheet->findChildren<GalleryCompressionEdgeLabel*>()) {
            if (edge->label().compare(l10n.galleryBestQuality(), Qt::CaseInsensitive) == 0) {
                best = inkIn(edge, window);
            } else if (edge->label().compare(l10n.gallerySmallestFile(), Qt::CaseInsensitive) == 0) {
                smallest = inkIn(edge, window);
            }
        }
        QVERIFY(!best.isEmpty() && !smallest.isEmpty());
        QVERIFY2(best.right() < smallest.left(), qPrintable(describe(best, smallest)));
        GallerySlider* level = compressSheet->slider();
        const int knob = level->mapTo(window, level->thumbCentre(1).toPoint()).x();
        QVERIFY2(knob >= best.left() - 16 && knob <= best.right(), qPrintable(QString::number(knob)));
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
        QWidget* lit = nullptr;
        QWidget* topLeft = nullptr;
        QWidget* bottomRight = nullptr;
        for (QWidget* cell : watermarkSheet->cells()) {
            const QRect box = boxIn(cell, window);
            if (static_cast<QAbstractButton*>(cell)->isChecked()) {
                QVERIFY(!lit);
                lit = cell;
            }
            if (!topLeft ||
                (box.left() <= boxIn(topLeft, window).left() && box.top() <= boxIn(topLeft, window).top())) {
                topLeft = cell;
            }
            if (!bottomRight || (box.left() >= boxIn(bottomRight, window).left() &&
                                 box.top() >= boxIn(bottomRight, window).top())) {
                bottomRight = cell;
            }
        }
        QVERIFY(lit);
        QCOMPARE(lit, bottomRight);
        UiTestKit::click(topLeft);
        QCOMPARE(watermarkSheet->selectedPosition(), GalleryWatermarkPosition::topLeft);
        QCOMPARE(watermarkSheet->positionLabelText(), l10n.watermarkPositionTopLeft());
        QVERIFY(static_cast<QAbstractButton*>(topLeft)->isChecked());
        OverlayHost::pop(m_window->topContent());
        QTRY_VERIFY(watermark->done);
    }
};

QTEST_MAIN(GallerySheetsRightToLeftTest)
#include "tst_sheets_right_to_left.moc"
