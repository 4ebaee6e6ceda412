// History whose thumbnails are large photos: records whose thumbnails are 8000x8000 JPEGs
// (about a megabyte each, as some sites serve) from a local server, shown by the real History
// page, the real cards and the app's own image cache; against the same records with ordinary
// thumbnails (320x180). Each run is a process of its own:
//
// - view: the page is shown (its own first build and paint timed apart, the same with any
//   thumbnails), every card on screen waits for its picture, then the list is scrolled to its
//   end a page at a time (4 ms of event loop between pages, a fast scroll) and back to the top,
//   each time until the cards there show their pictures. A 1 ms timer measures the longest
//   silence of the UI thread from the page's first paint on; the peak RSS is the VmHWM.
// - quit: the same page, scrolled to its end at once; as soon as the server has answered the
//   cards' requests (their pictures are decoding or waiting to), SIGTERM; the time until the
//   process has exited, through the app's normal quit path.
//
// The view runs go at device pixel ratio 1 and 2 (QT_SCALE_FACTOR), where every picture costs
// four times the bytes, and once more with a 2,000-record History of ordinary thumbnails.
//
// Goals: the UI thread never silent for 100 ms, the peak RSS within 150 MB of ordinary
// thumbnails, a quit under 1 s, and no picture fetched twice in a trip to the end and back.
//
//   bench_history_thumbnails [rounds]
//   bench_history_thumbnails --view|--quit <count> photos|ordinary <fixtures folder>   one run

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/pages/history_page.h"
#include "features/history/presentation/widgets/history_item.h"
#include "features/history/presentation/widgets/history_item_parts.h"
#include "features/history/presentation/widgets/history_records_view.h"
#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/sqlite_download_history_repository.h"
#include "infrastructure/database/sqlite_history_folder_repository.h"
#include "infrastructure/shared/views/cubit_provider.h"
#include "l10n/locale_controller.h"
#include "platform/core/quit_signals.h"
#include "platform/image/network_image_cache.h"
#include "platform/logging/logger.h"
#include "platform/media/qt_audio_preview_player.h"
#include "platform/media/qt_video_controller.h"
#include "support/await_task.h"
#include "support/media_fixtures.h"
#include "support/test_environment.h"
#include "support/test_http_server.h"
#include "ui_gap_meter.h"

namespace {
constexpr int kVariants = 8;  // distinct pictures, served under a URL of their own per record

QString fixtureOf(const QString& dir, const QString& kind, int index) {
    return QStringLiteral("%1/%2_%3.jpg").arg(dir, kind).arg(index % kVariants);
}

DownloadHistoryModel makeRecord(int i, const QDateTime& base, const QString& thumbnail) {
    DownloadHistoryModel record = completedRecord(i, base);
    record.title = QStringLiteral("A photo post number %1 with a few words").arg(i);
    record.url = QStringLiteral("https://media.example.com/p/%1").arg(i);
    record.thumbnail = thumbnail;
    record.savePath = QStringLiteral("/nowhere/clip-%1.mp4").arg(i);
    record.format = QStringLiteral("720p");
    return record;
}

QCoro::Task<> insertAll(SqliteDownloadHistoryRepository& repository, QList<DownloadHistoryModel> records) {
    for (const DownloadHistoryModel& record : records) {
        co_await repository.insert(record);
    }
}

// The History page over `count` records whose thumbnails the server sends.
struct Scene {
    TestEnvironment env;
    TestHttpServer server;
    std::unique_ptr<DatabaseHelper> database;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<HistoryCubit> cubit;
    HistoryPage* page = nullptr;

    bool build(int count, const QString& kind, const QString& fixtures) {
        for (int i = 0; i < count; ++i) {
            TestHttpResponse picture;
            picture.filePath = fixtureOf(fixtures, kind, i);
            picture.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/jpeg")));
            server.routeResponse("GET", QStringLiteral("/thumbs/%1.jpg").arg(i), picture);
        }
        if (!server.listen(true)) {
            return false;
        }
        database = std::make_unique<DatabaseHelper>(env.root() + QStringLiteral("/vanekit.db"));
        auto downloads = std::make_shared<SqliteDownloadHistoryRepository>(*database);
        DownloadHistoryRepository::setInstance(downloads);
        HistoryFolderRepository::setInstance(std::make_shared<SqliteHistoryFolderRepository>(*database));
        QList<DownloadHistoryModel> records;
        const QDateTime base = QDateTime::currentDateTime().addDays(-40);
        for (int i = 0; i < count; ++i) {
            records << makeRecord(i, base, server.url(QStringLiteral("/thumbs/%1.jpg").arg(i)));
        }
        awaitTask(insertAll(*downloads, records));
        HistoryItemMedia::setCurrent(HistoryItemMedia{
            QtVideoController::factory(), QtAudioPreviewPlayer::factory(), &NetworkImageCache::instance()});
        window = std::make_unique<QWidget>();
        window->resize(960, 720);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        cubit = std::make_unique<HistoryCubit>();
        CubitProvider::provide(window.get(), cubit.get());
        awaitTask(cubit->loadDownloads());
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    void showPage() {
        page = new HistoryPage(false, {}, {});
        window->layout()->addWidget(page);
        page->show();
    }

    HistoryRecordsView* records() const { return page->recordsView(); }

    // Every card that exists shows its picture (or that it failed), none still loading.
    bool cardsSettled() const {
        const QList<HistoryItem*> cards = records()->cards();
        if (cards.isEmpty() || records()->isBuilding()) {
            return false;
        }
        for (HistoryItem* card : cards) {
            for (HistoryThumbnailView* view : card->findChildren<HistoryThumbnailView*>()) {
                if (view->isVisibleTo(card) && view->mode() == HistoryThumbnailView::Mode::Loading) {
                    return false;
                }
            }
        }
        return true;
    }

    bool waitSettled(int timeoutMs) {
        return QTest::qWaitFor([this] { return cardsSettled(); }, timeoutMs);
    }

    void scrollToEnd() {
        QScrollBar* bar = records()->verticalScrollBar();
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            QTest::qWait(4);
        }
    }
};

int runView(int count, const QString& kind, const QString& fixtures) {
    Scene scene;
    if (!scene.build(count, kind, fixtures)) {
        std::fprintf(stderr, "the scene could not be built\n");
        return 1;
    }
    QTest::qWait(200);
    UiGapMeter meter;
    QElapsedTimer clock;
    clock.start();
    // The page's own first build and paint (the same with any thumbnails) is timed apart; the
    // silences measured are those while the pictures load, decode and paint.
    scene.showPage();
    QCoreApplication::processEvents();
    const double pageMs = clock.nsecsElapsed() / 1e6;
    meter.start();
    const bool firstSettled = scene.waitSettled(180000);
    const double firstMs = clock.nsecsElapsed() / 1e6;
    scene.scrollToEnd();
    const bool endSettled = scene.waitSettled(180000);
    scene.records()->verticalScrollBar()->setValue(0);
    const bool topSettled = scene.waitSettled(180000);
    meter.stop();
    const double totalMs = clock.nsecsElapsed() / 1e6;
    meter.printLongGaps("view");
    const double peakMb = statusMb(QStringLiteral("/proc/self/status"), "VmHWM:");
    std::printf("RESULT view %d %s %.1f %.1f %.1f %.0f %.0f %d %d %.0f\n", count, qPrintable(kind),
                meter.longestGapMs(), meter.longestBusyMs(), peakMb, firstMs, totalMs,
                int(scene.server.requests().size()), firstSettled && endSettled && topSettled ? 1 : 0,
                pageMs);
    std::fflush(stdout);
    return 0;
}

int runQuit(QApplication& app, int count, const QString& kind, const QString& fixtures) {
    auto scene = std::make_unique<Scene>();
    if (!scene->build(count, kind, fixtures)) {
        std::fprintf(stderr, "the scene could not be built\n");
        return 1;
    }
    QuitSignals::install();
    scene->showPage();
    QTest::qWait(50);
    scene->scrollToEnd();
    // The cards built now have been answered: their pictures are on their way to a decoder.
    QTest::qWaitFor(
        [&] {
            return !scene->records()->isBuilding() &&
                   scene->server.requests().size() >=
                       qMin<qsizetype>(count, scene->records()->cards().size());
        },
        60000);
    std::printf("READY %d\n", int(scene->server.requests().size()));
    std::fflush(stdout);
    const int code = QApplication::exec();
    scene.reset();
    Q_UNUSED(app);
    return code;
}

struct ViewFigures {
    double gapMs = 0;
    double busyMs = 0;
    double peakMb = 0;
    double firstMs = 0;
    double totalMs = 0;
    int requests = 0;
    bool settled = false;
    double pageMs = 0;
};

ViewFigures runViewChild(int count, const QString& kind, const QString& fixtures, int ratio) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(ratio));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--view"), QString::number(count), kind, fixtures});
    child.waitForFinished(-1);
    ViewFigures figures;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("RESULT view ")) {
            const QList<QByteArray> parts = line.split(' ');
            figures.gapMs = parts.value(4).toDouble();
            figures.busyMs = parts.value(5).toDouble();
            figures.peakMb = parts.value(6).toDouble();
            figures.firstMs = parts.value(7).toDouble();
            figures.totalMs = parts.value(8).toDouble();
            figures.requests = parts.value(9).toInt();
            figures.settled = parts.value(10).toInt() == 1;
            figures.pageMs = parts.value(11).toDouble();
        } else if (!line.isEmpty()) {
            std::printf("    %s\n", line.constData());
        }
    }
    return figures;
}

struct QuitFigures {
    double quitMs = -1;
    double peakMb = 0;
    int answered = 0;
};

QuitFigures runQuitChild(int count, const QString& kind, const QString& fixtures) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--quit"), QString::number(count), kind, fixtures});
    QuitFigures figures;
    QByteArray out;
    while (!out.contains("READY") && child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(100);
        out += child.readAllStandardOutput();
    }
    if (!out.contains("READY")) {
        return figures;
    }
    figures.answered = out.mid(out.indexOf("READY") + 6).trimmed().split('\n').value(0).toInt();
    const QString status = QStringLiteral("/proc/%1/status").arg(child.processId());
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(child.processId()), SIGTERM);
    while (!child.waitForFinished(2)) {
        figures.peakMb = qMax(figures.peakMb, statusMb(status, "VmHWM:"));
        if (clock.elapsed() > 300000) {
            child.kill();
            child.waitForFinished(-1);
            return figures;
        }
    }
    figures.quitMs = clock.nsecsElapsed() / 1e6;
    return figures;
}

bool makeFixtures(const QString& dir) {
    std::vector<std::thread> makers;
    std::atomic_int failed{0};
    for (int i = 0; i < kVariants; ++i) {
        makers.emplace_back([&, i] {
            if (MediaFixtures::makePhoto(fixtureOf(dir, QStringLiteral("photos"), i), 8000, 8000, i + 1)
                    .isEmpty() ||
                MediaFixtures::makePhoto(fixtureOf(dir, QStringLiteral("ordinary"), i), 320, 180, i + 1)
                    .isEmpty()) {
                ++failed;
            }
        });
        if (makers.size() == 3 || i == kVariants - 1) {
            for (std::thread& maker : makers) {
                maker.join();
            }
            makers.clear();
        }
    }
    return failed == 0;
}
}  // namespace

int main(int argc, char** argv) {
    useHeadlessBackends();
    QApplication app(argc, argv);
    const QStringList args = quietEnglishArguments();
    if (args.size() > 4 && args.at(1) == QLatin1String("--view")) {
        return runView(args.at(2).toInt(), args.at(3), args.at(4));
    }
    if (args.size() > 4 && args.at(1) == QLatin1String("--quit")) {
        return runQuit(app, args.at(2).toInt(), args.at(3), args.at(4));
    }
    const int rounds = args.size() > 1 ? qMax(1, args.at(1).toInt()) : 1;
    QTemporaryDir fixtures;
    QElapsedTimer making;
    making.start();
    if (!makeFixtures(fixtures.path())) {
        std::fprintf(stderr, "the fixtures could not be made\n");
        return 1;
    }
    std::printf("Fixtures: %d photos of 8000x8000 (%.2f MB each on average), %d of 320x180, made in %.1f s\n",
                kVariants, QFileInfo(fixtureOf(fixtures.path(), QStringLiteral("photos"), 0)).size() / 1e6,
                kVariants, making.elapsed() / 1e3);
    std::printf(
        "\n| thumbnails | device pixel ratio | cards | longest UI silence (goal < 100 ms) | most UI CPU in "
        "one "
        "silence | peak RSS | over ordinary (goal < 150 MB) | page built and painted | first screen of "
        "pictures | whole run | requests (goal: at most one per card) |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);
    bool allMet = true;
    for (int round = 0; round < rounds; ++round) {
        for (const int ratio : {1, 2}) {
            for (int count : {40, 200, 2000}) {
                const ViewFigures ordinary =
                    runViewChild(count, QStringLiteral("ordinary"), fixtures.path(), ratio);
                // Two thousand photos of 8000x8000 take minutes to decode: that History has
                // ordinary thumbnails only.
                const ViewFigures photos =
                    count > 200 ? ViewFigures{}
                                : runViewChild(count, QStringLiteral("photos"), fixtures.path(), ratio);
                for (const auto& [name, f] : {std::pair{"ordinary", ordinary}, std::pair{"photos", photos}}) {
                    const bool isPhotos = std::string_view(name) == "photos";
                    if (isPhotos && count > 200) {
                        continue;
                    }
                    const double over = f.peakMb - ordinary.peakMb;
                    const bool once = f.requests <= count;
                    const bool met = f.settled && f.gapMs < 100 && once && (!isPhotos || over < 150);
                    allMet = allMet && met;
                    std::printf(
                        "| %s | %d | %d | %.0f ms %s | %.0f ms | %.0f MB | %s | %.0f ms | %.0f ms | %.0f "
                        "ms%s | "
                        "%d %s |\n",
                        name, ratio, count, f.gapMs, f.gapMs < 100 ? "(met)" : "(missed)", f.busyMs, f.peakMb,
                        isPhotos ? qPrintable(QStringLiteral("%1%2 MB %3")
                                                  .arg(over >= 0 ? "+" : "")
                                                  .arg(over, 0, 'f', 0)
                                                  .arg(over < 150 ? "(met)" : "(missed)"))
                                 : "-",
                        f.pageMs, f.firstMs, f.totalMs, f.settled ? "" : " (not every card settled)",
                        f.requests, once ? "(met)" : "(missed)");
                    std::fflush(stdout);
                }
            }
        }
    }
    std::printf(
        "\n| thumbnails | cards | time to quit after SIGTERM (goal < 1 s) | peak RSS | requests answered "
        "before "
        "the signal |\n|---|---|---|---|---|\n");
    for (int round = 0; round < rounds; ++round) {
        for (int count : {40, 200}) {
            const QuitFigures f = runQuitChild(count, QStringLiteral("photos"), fixtures.path());
            const bool met = f.quitMs >= 0 && f.quitMs < 1000;
            allMet = allMet && met;
            std::printf(
                "| photos | %d | %s %s | %.0f MB | %d |\n", count,
                f.quitMs < 0 ? "no exit" : qPrintable(QStringLiteral("%1 ms").arg(f.quitMs, 0, 'f', 0)),
                met ? "(met)" : "(missed)", f.peakMb, f.answered);
            std::fflush(stdout);
        }
    }
    std::printf("\n%s\n", allMet ? "All goals met." : "Some goals not met.");
    printLoadAverage();
    return 0;
}
