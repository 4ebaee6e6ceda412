// Renders the history tab with sample records offscreen: light and dark, list and masonry
// widths, to PNG files.
//
//   history_preview DIR            the history tab
//   history_preview DIR actions    the card's actions, sheets and dialogs
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include "actions_shots.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/pages/history_page.h"
#include "infrastructure/database/download_history_repository.h"
#include "infrastructure/database/history_folder_repository.h"
#include "infrastructure/di/app_services.h"
#include "infrastructure/shared/theme/app_fonts.h"
#include "infrastructure/shared/theme/app_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/cubit_provider.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/services_scope.h"
#include "l10n/locale_controller.h"
#include "platform/core/task_utils.h"

namespace {

// Builds a sample record whose save path is under a directory that is never created, so no file
// exists for any card. The id is the base plus n, and createdAt is n minutes ago.
DownloadHistoryModel sample(int n, const QString& title, DownloadStatus status, const QString& ext,
                            qint64 size, qint64 duration, const QString& url, const QString& extractor,
                            int progress, const QString& format) {
    DownloadHistoryModel r;
    r.id = QString::number(1700000000000LL + n);
    r.title = title;
    r.url = url;
    r.savePath = QStringLiteral("/nonexistent/klipvane/") + r.id + ext;
    r.format = format;
    r.fileSize = size;
    r.duration = duration;
    r.progress = progress;
    r.status = status;
    r.extractor = extractor;
    r.createdAt = r.updatedAt = QDateTime::currentDateTimeUtc().addSecs(-n * 60);
    return r;
}

// Inserts one record per status shown here, including a paused one that has a duration but no
// size. Record 7 has an empty extractor. The two folders are created after the records.
QCoro::Task<> seed() {
    auto& repo = DownloadHistoryRepository::instance();
    const QList<DownloadHistoryModel> records = {
        sample(1, QStringLiteral("Sunset timelapse over the harbour — 4K"), DownloadStatus::downloading,
               ".mp4", 0, 0, QStringLiteral("https://www.youtube.com/watch?v=a"), QStringLiteral("youtube"),
               45, QStringLiteral("1080p")),
        sample(2, QStringLiteral("Lo-fi beats to study to"), DownloadStatus::completed, ".mp3", 5324800, 3725,
               QStringLiteral("soundcloud|https://cdn/x"), QStringLiteral("soundcloud"), 100,
               QStringLiteral("320kbps")),
        sample(3, QStringLiteral("Cat learns to open the fridge"), DownloadStatus::completed, ".mp4",
               18350000, 42, QStringLiteral("https://www.tiktok.com/@a/video/1"), QStringLiteral("tiktok"),
               100, QStringLiteral("Best Quality")),
        sample(4, QStringLiteral("Street food tour in Bangkok, part two: the night market"),
               DownloadStatus::failed, ".mp4", 0, 0, QStringLiteral("https://www.instagram.com/reel/1"),
               QStringLiteral("instagram"), 12, QStringLiteral("720p")),
        sample(5, QStringLiteral("Reddit clip"), DownloadStatus::paused, ".mp4", 0, 95,
               QStringLiteral("https://www.reddit.com/r/a"), QStringLiteral("reddit"), 70,
               QStringLiteral("480p")),
        sample(6, QStringLiteral("Keynote highlights"), DownloadStatus::canceled, ".mp4", 0, 0,
               QStringLiteral("https://x.com/a/status/1"), QStringLiteral("twitter"), 30,
               QStringLiteral("720p")),
        sample(7, QStringLiteral("Some page video"), DownloadStatus::pending, ".webm", 0, 0,
               QStringLiteral("https://example.org/v"), QString(), 1, QStringLiteral("Original")),
    };
    for (const auto& r : records) {
        co_await repo.insert(r);
    }
    co_await HistoryFolderRepository::instance().createFolder(QStringLiteral("Music"));
    co_await HistoryFolderRepository::instance().createFolder(QStringLiteral("Trips 2024"));
}

}  // namespace

int main(int argc, char** argv) {
    // HOME and the XDG variables are set before QApplication exists, so anything resolved from
    // them lands in a temporary directory. QTemporaryDir removes that directory when home goes out
    // of scope at the end of main.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    QApplication app(argc, argv);
    AppFonts::ensureLoaded();
    LocaleController::instance().setLocale(QStringLiteral("en"));
    // A scale of 0 is passed to Motion so durations are scaled to zero, keeping grabs from
    // catching a half-finished animation.
    Motion::setDurationScale(0.0);
    // The first argument is the output directory, with a fixed default. mkpath creates any missing
    // parents.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/history-preview");
    QDir().mkpath(dir);

    int status = 0;
    // The "actions" mode uses its own seeding and media inside renderActionShots. It returns that
    // coroutine's rc as the process exit code, through exit and exec.
    if (argc > 2 && QByteArray(argv[2]) == "actions") {
        const QString work = home.path() + QStringLiteral("/media");
        QDir().mkpath(work);
        // The single-shot timer defers the work until app.exec has started the event loop that the
        // coroutines need.
        QTimer::singleShot(0, [&] {
            // The values are passed as parameters, not captures, because the temporary lambda
            // object is destroyed after the call. Coroutine parameters are copied into the
            // coroutine frame, so they stay valid.
            spawn([](QString out, QString media) -> QCoro::Task<> {
                const int rc = co_await renderActionShots(out, media);
                QCoreApplication::exit(rc);
            }(dir, work));
        });
        return app.exec();
    }
    QTimer::singleShot(0, [&] {
        // rc points at status in main's frame, which lives until app.exec returns after
        // QCoreApplication::exit.
        spawn([](QString out, int* rc) -> QCoro::Task<> {
            co_await seed();
            // One cubit is loaded once and shared by every shot. Each window gets it through
            // CubitProvider.
            HistoryCubit cubit;
            co_await cubit.loadDownloads();
            // Each shot gives a file name, theme, the flag passed to HistoryPage, and a window
            // width. The height is fixed at 900.
            const struct {
                const char* name;
                bool dark;
                bool collapsed;
                int width;
            } shots[] = {{"history-light-list.png", false, false, 760},
                         {"history-dark-list.png", true, false, 760},
                         {"history-light-grid.png", false, false, 1000},
                         {"history-light-masonry.png", false, true, 1100},
                         {"history-dark-masonry.png", true, true, 1100}};
            for (const auto& shot : shots) {
                // A new window per shot is destroyed at the end of the iteration, together with
                // the host and page it owns.
                QWidget window;
                window.resize(shot.width, 900);
                ThemeScope::set(&window, shot.dark ? AppTheme::dark() : AppTheme::light());
                auto* host = new OverlayHost(&window);
                CubitProvider::provide(&window, &cubit);
                ServicesScope::provide(&window, AppServices::fromProcess());
                auto* page = new HistoryPage(shot.collapsed, {}, {});
                host->setPage(page);
                window.show();
                // Twenty passes of the event loop with no sleep. Unlike the actions mode, this
                // tool has no media to wait for.
                for (int i = 0; i < 20; ++i) {
                    QCoreApplication::processEvents();
                }
                const QString path = out + QLatin1Char('/') + QString::fromLatin1(shot.name);
                if (!window.grab().save(path)) {
                    *rc = 1;
                }
                qInfo("wrote %s", qPrintable(path));
            }
            // Ends the event loop with 1 if any save failed, else 0. That value becomes main's
            // return through app.exec.
            QCoreApplication::exit(*rc);
        }(dir, &status));
    });
    return app.exec();
}
