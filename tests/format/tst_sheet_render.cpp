/*
 * Builds each sheet state from fixed data inside a window, lets pending events run, then saves a
 * grab of the whole window as a PNG named after the row. The format rows differ by the link the
 * callback returns, and the youtube row also gets a three-entry carousel and a preselected 720p.
 * Each progress row publishes one event with the row's progress, completion and error. A row fails
 * only when its sheet never appears or the image cannot be written; the pictures are never
 * compared.
 */
#include <QDir>
#include <QTest>

#include "features/home/presentation/widgets/download_progress_sheet.h"
#include "features/home/presentation/widgets/format_sheet.h"
#include "format_test_kit.h"
#include "infrastructure/env/app_config.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "platform/core/task_utils.h"
#include "support/fake_ffmpeg_download_service.h"

using namespace FormatTestKit;

// Renders the download flow's sheets to PNG files in <build>/screenshots for a person to look at.
class SheetRenderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        FormatTestKit::init();
        AppConfig::setBaseUrl(QStringLiteral("https://api.example/api"));
        // The output folder must exist before any grab is saved; mkpath also succeeds when it is
        // already there.
        QDir().mkpath(dir());
    }

    void formatSheets_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("name");
        QTest::newRow("youtube") << "https://www.youtube.com/watch?v=1"
                                 << "format_sheet_youtube";
        QTest::newRow("tiktok") << "https://www.tiktok.com/@u/video/1"
                                << "format_sheet_tiktok";
        QTest::newRow("pornhub") << "https://www.pornhub.com/view_video.php?viewkey=1"
                                 << "format_sheet_best_quality";
    }
    void formatSheets() {
        QFETCH(QString, link);
        QFETCH(QString, name);
        auto w = openWindow();
        DataDownloaderEntity d;
        d.id = QStringLiteral("1");
        d.title = QStringLiteral("A long video title that needs two lines to be shown in the media card");
        d.duration = 754;
        d.bestUrl = QStringLiteral("https://cdn.example/v.mp4");
        d.proxyUrl = QStringLiteral("/proxy/1");
        d.uploader = QStringLiteral("klipvane");
        d.viewCount = 1234567;
        d.likeCount = 4321;
        // The row name, not the link, decides whether the carousel and the 720p selection below
        // are applied.
        if (name == QLatin1String("format_sheet_youtube")) {
            CarouselEntity a, b, c;
            a.id = "a";
            a.bestUrl = "https://cdn.example/a.mp4";
            a.duration = 754;
            b.id = "b";
            b.bestUrl = "https://cdn.example/b.mp4";
            c.id = "c";
            c.bestUrl = "https://cdn.example/c.mp4";
            d.carousel = QList<CarouselEntity>{a, b, c};
        }
        FormatSheetCallbacks callbacks;
        // Only the link callback is set, since the pictures need no capture or history callback.
        callbacks.currentLinkText = [link] { return link; };
        FormatSheet::show(w->host, d, callbacks);
        QTRY_VERIFY(topContent<FormatSheet>(w->host));
        if (name == QLatin1String("format_sheet_youtube")) {
            topContent<FormatSheet>(w->host)->selectFormat(QStringLiteral("720p"));
        }
        QCoreApplication::processEvents();
        // The save result is verified, so an unwritable folder fails the row.
        QVERIFY(w->window->grab().save(dir() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    void progressSheets_data() {
        QTest::addColumn<int>("progress");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("name");
        QTest::newRow("running") << 37 << false << ""
                                 << "progress_sheet_running";
        QTest::newRow("done") << 100 << true << ""
                              << "progress_sheet_completed";
        QTest::newRow("failed") << 0 << false << "HTTP 404"
                                << "progress_sheet_failed";
    }
    void progressSheets() {
        QFETCH(int, progress);
        QFETCH(bool, completed);
        QFETCH(QString, error);
        QFETCH(QString, name);
        auto w = openWindow();
        DownloadProgressSheet::Args args;
        args.downloadId = QStringLiteral("d1");
        args.title = QStringLiteral("A video worth keeping");
        args.format = QStringLiteral("720p");
        spawn(DownloadProgressSheet::show(w->host, std::move(args)));
        QTRY_VERIFY(topContent<DownloadProgressSheet>(w->host));
        DownloadProgress e;
        e.downloadId = QStringLiteral("d1");
        e.progress = progress;
        e.isCompleted = completed;
        e.statusText = QStringLiteral("Downloading...");
        // An empty error in the row leaves errorMessage unset, so only the failed row reaches the
        // error state.
        if (!error.isEmpty()) {
            e.errorMessage = error;
        }
        w->engine->publish(e);
        QCoreApplication::processEvents();
        QVERIFY(w->window->grab().save(dir() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

private:
    // The folder sits under the build directory that a macro supplies at compile time, the same
    // place the preview grabs go.
    static QString dir() { return QStringLiteral(KLIPVANE_BINARY_DIR) + QStringLiteral("/screenshots"); }
};

QTEST_MAIN(SheetRenderTest)
#include "tst_sheet_render.moc"
