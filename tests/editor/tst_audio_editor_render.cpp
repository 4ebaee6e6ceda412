#include <QApplication>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "features/editor/presentation/pages/audio_editor_page.h"
#include "infrastructure/shared/theme/app_surfaces.h"
#include "infrastructure/shared/views/app_text.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/overlay_route.h"
#include "infrastructure/shared/views/trim_track_view.h"
#include "platform/core/task_utils.h"
#include "platform/logging/logger.h"
#include "support/direction_checks.h"
#include "support/fake_ffmpeg_runner.h"
#include "support/fake_media_players.h"
#include "support/layout_faults.h"
#include "support/view_harness.h"
#include "support/view_rows.h"

namespace {
QCoro::Task<> askToStop(QPointer<AudioEditorPage> page, bool leave) {
    if (page) {
        co_await page->showCancelExportDialog(leave);
    }
}
}  // namespace

// Draws the audio editor offscreen at the widths the window may have, light and dark: idle
// (scrolled to the top and to the bottom), with a handle mid-drag, exporting, with the
// stop-export dialog, and on a file it cannot open. Fails on anything cut off sideways, a text that does not
// fit its box or a control Tab cannot reach. With KLIPVANE_SCREENSHOT_DIR set, the pictures are also written
// there as PNG files to look at.
class AudioEditorRenderTest : public QObject {
    Q_OBJECT

    // The page on `input`, shown in `harness`: its exports go to `runner`, its player is a fake.
    static AudioEditorPage* showPage(ViewHarness& harness, FakeFFmpegRunner& runner, const QString& input) {
        AudioEditorServices services;
        services.ffmpeg = &runner;
        services.createPlayer = FakeAudioPreviewPlayer::factory();
        auto* page = new AudioEditorPage(
            input, false, [](std::optional<EditorOutput>) -> QCoro::Task<> { co_return; }, {}, services);
        harness.setPage(page);
        return page;
    }

private Q_SLOTS:
    void initTestCase() {
        prepareViewTests();
        Logger::setConsoleEnabled(false);
        QVERIFY(m_dir.isValid());
        m_input = m_dir.path() + "/A rather long song title that will not fit.mp3";
        QFile file(m_input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5'300'000, 'a'));
    }

    void editor_data() {
        // 480: the content area of the narrowest window beside the expanded sidebar.
        ViewRows::addWidthThemeRows(" ", QList<int>{480} + ViewRows::widths());
    }
    void editor() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        FakeFFmpegRunner runner;
        ViewHarness harness(QSize(width, 720));
        harness.useTheme(dark);
        QWidget& window = *harness.window;
        OverlayHost* host = harness.host;
        AudioEditorPage* page = showPage(harness, runner, m_input);
        QTRY_VERIFY(page->isAudioInitialized());
        page->setTrimRange(300, 1600);
        page->setCompressionLevel(0.5);
        page->selectFormat("FLAC");
        const QString suffix = QStringLiteral("-%1-%2.png").arg(width).arg(dark ? "dark" : "light");

        const QImage idle = harness.shot("audio-editor-idle" + suffix);
        const AppSurfaces surfaces = dark ? AppSurfaces::dark() : AppSurfaces::light();
        QCOMPARE(idle.pixelColor(QPoint(4, 4) * idle.devicePixelRatio()), surfaces.background);
        expectNoFaults(page);
        // The estimate reads on its box in both themes.
        auto* estimate = page->findChild<AppText*>("audioEstimateValue");
        QVERIFY(estimate);
        const double contrast = contrastRatio(estimate->textStyle().colorOr(QColor()), surfaces.cardMuted);
        QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
        // The lower cards, scrolled into view: the window is shorter than the column.
        auto* options = page->findChild<QScrollArea*>("audioEditorOptions");
        QVERIFY(options);
        QVERIFY(options->verticalScrollBar()->maximum() > 0);
        options->verticalScrollBar()->setValue(options->verticalScrollBar()->maximum());
        harness.shot("audio-editor-scrolled" + suffix);
        expectNoFaults(page);
        options->verticalScrollBar()->setValue(0);

        // A handle mid-drag, with its bubble over the card's header.
        page->trimTrack()->beginDrag(page->trimTrack()->endX());
        harness.shot("audio-editor-drag" + suffix);
        page->trimTrack()->endDrag();

        runner.enqueue(FakeFFmpegScript{.holdUntilReleased = true});
        spawn(page->exportAudio());
        QTRY_COMPARE(runner.runningIds().size(), 1);
        harness.shot("audio-editor-exporting" + suffix);
        expectNoFaults(page);

        // The stop-export dialog, always light, inside the window.
        spawn(askToStop(page, true));
        QTRY_VERIFY(page->isStopDialogOpen());
        harness.shot("audio-editor-stop" + suffix);
        OverlayRoute* route = host->topRoute();
        QVERIFY(route);
        QVERIFY(QRect(QPoint(0, 0), window.size()).contains(route->content()->geometry()));
        expectNoFaults(route);
        runner.cancelAll();
        QTRY_VERIFY(!page->isExporting());
    }

    // A file that cannot be opened, in three languages: the reason and the way back inside
    // the window, nothing cut, and Tab from the window's start reaches the way back.
    void cannotOpen_data() { ViewRows::addWidthThemeLocaleRows(); }
    void cannotOpen() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        QFETCH(QString, locale);
        FakeFFmpegRunner runner;
        ViewHarness harness(QSize(width, 720));
        harness.useTheme(dark);
        QWidget& window = *harness.window;
        DirectionChecks::useLanguage(&window, locale);
        AudioEditorPage* page = showPage(harness, runner, m_dir.path() + "/gone.mp3");
        QTRY_VERIFY(page->loadFailure().has_value());
        QWidget* back = page->findChild<QWidget*>("loadFailureBack");
        auto* message = page->findChild<AppText*>("loadFailureMessage");
        QTRY_VERIFY(back && back->isVisible() && message && message->isVisible());
        QCOMPARE(message->text(), *page->loadFailure());
        harness.shot(QStringLiteral("audio-editor-cannot-open-%1-%2-%3.png")
                         .arg(locale)
                         .arg(width)
                         .arg(ViewRows::themeName(dark)));
        expectNoFaults(page);
        const QRect inside(QPoint(0, 0), window.size());
        QVERIFY(inside.contains(DirectionChecks::boxIn(back, &window)));
        QVERIFY(inside.contains(DirectionChecks::boxIn(message, &window)));
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        window.setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 20 && QApplication::focusWidget() != back; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), back);
    }

private:
    // The contrast of two colours as the web's accessibility guidelines measure it (1..21).
    static double contrastRatio(const QColor& a, const QColor& b) {
        const auto luminance = [](const QColor& c) {
            const auto channel = [](double v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        const double la = luminance(a);
        const double lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }

    static void expectNoFaults(QWidget* root) {
        settleViews();
        const QStringList faults = LayoutFaults::find(root);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
    }

    QTemporaryDir m_dir;
    QString m_input;
};

QTEST_MAIN(AudioEditorRenderTest)
#include "tst_audio_editor_render.moc"
