#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/theme/app_surfaces.h"
#include "app/theme/app_theme.h"
#include "app/theme/app_theme_context_x.h"
#include "features/editor/presentation/pages/audio_editor_page.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/trim_track_view.h"
#include "l10n/locale_controller.h"
#include "platform/core/clock.h"
#include "platform/core/task_utils.h"
#include "platform/logging/logger.h"
#include "support/fake_ffmpeg_runner.h"
#include "support/fake_media_players.h"
#include "support/view_harness.h"

// Draws the audio editor offscreen at the widths the window may have, light and dark, and
// checks that nothing spills past the window. With KLIPVANE_SCREENSHOT_DIR set, the pictures
// are also written there as PNG files to look at.
class AudioEditorRenderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        Motion::setDurationScale(0.0);
        LocaleController::instance().setLocale(QStringLiteral("en"));
        QVERIFY(m_dir.isValid());
        m_input = m_dir.path() + "/A rather long song title that will not fit.mp3";
        QFile file(m_input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5'300'000, 'a'));
    }

    void editor_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // 480: the content area of the narrowest window beside the sidebar.
        for (int width : {480, 640, 720, 960}) {
            QTest::addRow("%d light", width) << width << false;
            QTest::addRow("%d dark", width) << width << true;
        }
    }
    void editor() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        FakeFFmpegRunner runner;
        ViewHarness harness(QSize(width, 980));
        harness.useTheme(dark);
        QWidget& window = *harness.window;
        OverlayHost* host = harness.host;
        AudioEditorServices services;
        services.ffmpeg = &runner;
        services.createPlayer = FakeAudioPreviewPlayer::factory();
        services.temporaryDirectory = [this] { return m_dir.path(); };
        auto* page = new AudioEditorPage(
            m_input, false, [](std::optional<QString>) -> QCoro::Task<> { co_return; }, {}, services);
        host->setPage(page);
        window.show();
        QTRY_VERIFY(page->isAudioInitialized());
        page->setTrimRange(300, 1600);
        page->setCompressionLevel(0.5);
        page->selectFormat("FLAC");
        // A handle mid-drag, with its bubble.
        page->trimTrack()->beginDrag(page->trimTrack()->endX());
        settle();
        const QImage image = window.grab().toImage();
        const AppSurfaces surfaces = dark ? AppSurfaces::dark() : AppSurfaces::light();
        QCOMPARE(image.pixelColor(QPoint(4, 4) * image.devicePixelRatio()), surfaces.background);
        // Everything fits the width: the bottom bar's buttons and the trim track lie inside.
        for (QWidget* part :
             {page->leftButton(), page->exportButton(), static_cast<QWidget*>(page->trimTrack())}) {
            const QRect box(part->mapTo(&window, QPoint(0, 0)), part->size());
            QVERIFY2(QRect(QPoint(0, 0), window.size()).contains(box), qPrintable(part->objectName()));
        }
        save(image, QStringLiteral("audio-editor-%1-%2.png").arg(width).arg(dark ? "dark" : "light"));
        page->trimTrack()->endDrag();

        // The stop-export dialog, always light.
        runner.enqueue(FakeFFmpegScript{.holdUntilReleased = true});
        spawn(page->exportAudio());
        QTRY_COMPARE(runner.runningIds().size(), 1);
        spawn([](QPointer<AudioEditorPage> p) -> QCoro::Task<> {
            co_await p->showCancelExportDialog(true);
        }(page));
        QTRY_VERIFY(page->isStopDialogOpen());
        settle();
        save(window.grab().toImage(),
             QStringLiteral("audio-editor-stop-%1-%2.png").arg(width).arg(dark ? "dark" : "light"));
        runner.cancelAll();
        QTRY_VERIFY(!page->isExporting());
    }

private:
    static void settle() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    }
    static void save(const QImage& image, const QString& name) {
        const QString dir = qEnvironmentVariable("KLIPVANE_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(dir + QLatin1Char('/') + name);
        }
    }

    QTemporaryDir m_dir;
    QString m_input;
};

QTEST_MAIN(AudioEditorRenderTest)
#include "tst_audio_editor_render.moc"
