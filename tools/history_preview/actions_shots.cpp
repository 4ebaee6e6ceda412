// The history card's actions rendered to PNG: cards in their states, selection mode, the move
// sheet, the delete dialog and the share chooser. Files are real (a short clip made with
// ffmpeg) so the inline players open.
#include "actions_shots.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QWidget>

#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/pages/history_page.h"
#include "features/history/presentation/widgets/history_item.h"
#include "features/history/presentation/widgets/history_item_actions.h"
#include "features/history/presentation/widgets/history_records_view.h"
#include "infrastructure/database/download_history_repository.h"
#include "infrastructure/database/history_folder_repository.h"
#include "infrastructure/di/app_services.h"
#include "infrastructure/shared/theme/app_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/cubit_provider.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/services_scope.h"
#include "infrastructure/shared/views/share_chooser.h"
#include "platform/core/task_utils.h"

namespace {
// Builds one history record. The id is a fixed base plus n, so n=3 gives "1800000000003". Size and
// duration are set only for completed records, and createdAt is n minutes in the past, so a lower
// n sorts as newer.
DownloadHistoryModel make(int n, const QString& title, DownloadStatus status, const QString& path,
                          int progress, const QString& extractor, const QString& url) {
    DownloadHistoryModel r;
    r.id = QString::number(1800000000000LL + n);
    r.title = title;
    r.url = url;
    r.savePath = path;
    r.format = QStringLiteral("720p");
    r.fileSize = status == DownloadStatus::completed ? 2400000 : 0;
    r.duration = status == DownloadStatus::completed ? 2 : 0;
    r.progress = progress;
    r.status = status;
    r.extractor = extractor;
    r.createdAt = r.updatedAt = QDateTime::currentDateTimeUtc().addSecs(-n * 60);
    return r;
}

// Pumps the event loop with 10 ms pauses. The default 40 rounds give at least about 400 ms for
// layout, timers and media players to settle before a grab.
void settle(int rounds = 40) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

// Linear search of the cards currently shown. Returns null if no card carries that id.
HistoryItem* cardOf(HistoryPage* page, const QString& id) {
    for (HistoryItem* card : page->recordsView()->cards()) {
        if (card->params().download.id == id) {
            return card;
        }
    }
    return nullptr;
}
}  // namespace

// Returns 0 when every PNG was saved and 1 if any save failed. Each overlay is opened, grabbed and
// closed before the next one, so each shot shows only one sheet or dialog.
QCoro::Task<int> renderActionShots(QString out, QString work) {
    // A two-second clip and a tone, made here so the players have something to open.
    const QString clip = work + QStringLiteral("/Sunset timelapse.mp4");
    const QString tone = work + QStringLiteral("/Lo-fi beats.mp3");
    // -y overwrites clips left from a previous run, and -nostdin stops ffmpeg from reading the
    // terminal. The exit code is not used.
    QProcess::execute(QStringLiteral("ffmpeg"),
                      {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                       "testsrc=size=320x180:rate=25:duration=2", "-pix_fmt", "yuv420p", clip});
    QProcess::execute(QStringLiteral("ffmpeg"), {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                 "sine=frequency=440:duration=2", tone});
    // Records 1 and 5 point at the generated clip and tone. The other paths are never created, so
    // those cards show files that don't exist.
    auto& repo = DownloadHistoryRepository::instance();
    const QList<DownloadHistoryModel> records = {
        make(1, QStringLiteral("Sunset timelapse over the harbour"), DownloadStatus::completed, clip, 100,
             QStringLiteral("youtube"), QStringLiteral("https://www.youtube.com/watch?v=a")),
        make(2, QStringLiteral("Cat learns to open the fridge"), DownloadStatus::downloading,
             work + QStringLiteral("/cat.mp4"), 45, QStringLiteral("tiktok"),
             QStringLiteral("tiktok|https://cdn/x")),
        make(3, QStringLiteral("Street food tour, <b>part two</b>"), DownloadStatus::failed,
             work + QStringLiteral("/food.mp4"), 12, QStringLiteral("instagram"),
             QStringLiteral("https://www.instagram.com/reel/1")),
        make(4, QStringLiteral("Interview that was moved away"), DownloadStatus::completed,
             work + QStringLiteral("/gone.mp4"), 100, QStringLiteral("reddit"),
             QStringLiteral("https://www.reddit.com/r/a")),
        make(5, QStringLiteral("Lo-fi beats to study to"), DownloadStatus::completed, tone, 100,
             QStringLiteral("soundcloud"), QStringLiteral("soundcloud|https://cdn/y")),
    };
    for (const auto& r : records) {
        co_await repo.insert(r);
    }
    co_await HistoryFolderRepository::instance().createFolder(QStringLiteral("Music"));
    co_await HistoryFolderRepository::instance().createFolder(QStringLiteral("Trips 2024"));
    // Installs a share service built on ShareChooser, so share() below opens the chooser overlay
    // on this window.
    ShareService::setInstance(std::make_shared<DesktopShareService>(ShareChooser::chooser()));

    HistoryCubit cubit;
    // The records are loaded into the cubit before the page is built, so the first layout already
    // has cards.
    co_await cubit.loadDownloads();
    int rc = 0;
    QWidget window;
    window.resize(820, 1000);
    ThemeScope::set(&window, AppTheme::light());
    auto* host = new OverlayHost(&window);
    CubitProvider::provide(&window, &cubit);
    ServicesScope::provide(&window, AppServices::fromProcess());
    // The host is parented to the window and takes the page. Both are deleted with the window when
    // this coroutine ends.
    auto* page = new HistoryPage(false, {}, {});
    host->setPage(page);
    window.show();
    // A longer settle for the first layout and for the players to open their files.
    settle(100);
    // Settles, then grabs the whole window. A failed save sets rc but doesn't stop the run, and
    // the path is logged either way.
    const auto shoot = [&](const char* name) {
        settle();
        const QString path = out + QLatin1Char('/') + QString::fromLatin1(name);
        if (!window.grab().save(path)) {
            rc = 1;
        }
        qInfo("wrote %s", qPrintable(path));
    };
    // Open the video preview and the audio bar.
    if (HistoryItem* video = cardOf(page, records[0].id)) {
        video->togglePreview();
    }
    if (HistoryItem* audio = cardOf(page, records[4].id)) {
        audio->togglePreview();
    }
    shoot("history-actions-list.png");

    // A QPointer lets the action helpers see null if the card is destroyed while their coroutine
    // is still running.
    QPointer<HistoryItem> first = cardOf(page, records[0].id);
    // Spawned, not awaited: the sheet stays open while shoot grabs it, and is then closed through
    // the host's top route.
    spawn(HistoryItemActions::showMoveToFolderSheet(first));
    shoot("history-actions-move-sheet.png");
    if (OverlayRoute* route = host->topRoute()) {
        host->close(route);
    }
    settle();
    spawn(HistoryItemActions::showDeleteConfirmation(first));
    shoot("history-actions-delete-dialog.png");
    if (OverlayRoute* route = host->topRoute()) {
        host->close(route);
    }
    settle();
    spawn(HistoryItemActions::share(first));
    shoot("history-actions-share-chooser.png");
    if (OverlayRoute* route = host->topRoute()) {
        host->close(route);
    }
    settle();

    // Selection mode is turned on with one card selected for the shot, then turned off so the dark
    // shot shows the plain list.
    cubit.toggleSelectionMode();
    cubit.toggleItemSelection(records[0].id);
    shoot("history-actions-selection.png");
    cubit.toggleSelectionMode();

    // Switches the theme on the same window, so the dark shot keeps the open previews.
    ThemeScope::set(&window, AppTheme::dark());
    shoot("history-actions-dark.png");
    co_return rc;
}
