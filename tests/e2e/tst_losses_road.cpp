// What the user sees when a run was killed and when the disk fills up during a download: the
// real start-up, home screen, download engine, FFmpeg output checks, SQLite history, progress
// sheet and history cards. The full disk is a store that refuses every write and an ffmpeg that
// exits 0 after "No space left on device", as ffmpeg 5.1 does.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

#include "e2e_app.h"
#include "features/history/presentation/widgets/history_item.h"
#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/all_files_downloader_section.h"
#include "features/home/presentation/widgets/download_progress_sheet.h"
#include "features/home/presentation/widgets/format_sheet.h"
#include "features/home/presentation/widgets/quality_option_tile.h"
#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/retrying_history_repository.h"
#include "infrastructure/database/sqlite_download_history_repository.h"
#include "infrastructure/shared/theme/motion.h"
#include "infrastructure/shared/theme/theme_controller.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/text_editing_controller.h"
#include "platform/core/clock.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/paths/app_paths.h"
#include "platform/preferences/memory_preference_store.h"
#include "support/full_disk_repository.h"
#include "support/media_fixtures.h"
#include "support/stub_ffmpeg.h"
#include "support/test_environment.h"
#include "support/test_http_server.h"
#include "support/view_harness.h"
#include "support/view_rows.h"
#include "support/wait_for_task.h"

namespace {
const QString kLeftId = QStringLiteral("1765760000000");

using E2e::click;
using E2e::text;
using E2e::visibleChild;

void writeFile(const QString& path, qint64 size) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
}

// Everything in the documents folder: saved files, temporary and partial ones.
QStringList documents() {
    return QDir(AppPaths::documentsDir()).entryList(QDir::Files | QDir::Hidden);
}
}  // namespace

class LossesRoadTest : public QObject {
    Q_OBJECT
    std::unique_ptr<E2eApp> m_app;
    TestHttpServer m_server;
    std::shared_ptr<SqliteDownloadHistoryRepository> m_sqlite;
    std::shared_ptr<FullDiskRepository> m_disk;
    HomePage* m_page = nullptr;
    DownloadHistoryModel m_left;

    OverlayHost* host() const { return m_app->host(); }
    template <class T>
    T* topSheet() const {
        return m_app->top<T>();
    }
    std::optional<DownloadHistoryModel> stored(const QString& id) const {
        return TestTasks::waitFor(m_sqlite->getById(id));
    }
    void openTab(const QString& sidebarName, int tab) {
        if (m_page->tab() != tab) {
            click(visibleChild<QWidget>(m_page, sidebarName));
            QTRY_COMPARE(m_page->tab(), tab);
        }
    }
    HistoryItem* card(const QString& id) const {
        return visibleChild<HistoryItem>(m_page, QStringLiteral("historyItem_") + id);
    }
    // The window at 640, 720 and 960 wide in both themes, written as `<name>-<theme>-<width>.png`;
    // `check` runs on each.
    template <class Check>
    void shots(const QString& name, Check check) {
        for (const bool dark : {false, true}) {
            TestTasks::waitFor(
                ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light));
            for (const int width : ViewRows::widths()) {
                m_app->window()->resize(width, 875);
                settleViews();
                check(width);
                saveScreenshot(m_app->window()->grab().toImage(),
                               QStringLiteral("%1-%2-%3.png")
                                   .arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                   .arg(width));
            }
        }
        TestTasks::waitFor(ThemeController::instance().setMode(ThemeMode::Light));
        m_app->window()->resize(960, 875);
        settleViews();
    }

private Q_SLOTS:
    void initTestCase() {
        m_app = std::make_unique<E2eApp>();
        // The first download ever would open the history by itself.
        m_app->env().preferences().setValue(QStringLiteral("has_shown_history_after_first_download"), true);

        const QString served = m_app->env().root() + QStringLiteral("/served");
        QDir().mkpath(served);
        QVERIFY(!MediaFixtures::makeVideo(served + QStringLiteral("/clip.mp4"), 2, 320, 240).isEmpty());
        m_server.route("POST", QStringLiteral("/api/downloader"), [this](const TestHttpRequest& request) {
            const QString link = QJsonDocument::fromJson(request.body).object().value("url").toString();
            const QJsonObject data{{"id", "clip-1"},
                                   {"title", "A clip for a full disk"},
                                   {"duration", 2},
                                   {"best_url", m_server.url(QStringLiteral("/media/clip.mp4"))},
                                   {"webpage_url", link}};
            return TestHttpResponse::json(
                QJsonDocument(QJsonObject{{"message", "success"}, {"status", 200}, {"data", data}}).toJson());
        });
        m_server.serveDirectory(QStringLiteral("/media/"), served);
        QVERIFY(m_server.listen(true));
        E2eApp::useBackend(m_server.url(QStringLiteral("/api")));

        // What a killed run left: a record still downloading at 30 %, its 16 MB temporary file,
        // FFmpeg's partial output and a partial file under the final name.
        m_left.id = kLeftId;
        m_left.title = QStringLiteral("Left behind by a killed run");
        m_left.url = m_server.url(QStringLiteral("/media/clip.mp4"));
        m_left.savePath = AppPaths::documentsDir() + QStringLiteral("/Left_behind_") + kLeftId + ".mp4";
        m_left.format = QStringLiteral("Best Quality");
        m_left.progress = 30;
        m_left.status = DownloadStatus::downloading;
        m_left.createdAt = Clock::now();
        m_left.updatedAt = Clock::now();
        {
            DatabaseHelper seed(AppPaths::databaseDir() + QStringLiteral("/vanekit.db"));
            TestTasks::waitFor(SqliteDownloadHistoryRepository(seed).insert(m_left));
            seed.closeBlocking();
        }
        QDir().mkpath(AppPaths::documentsDir());
        writeFile(m_left.savePath + QStringLiteral(".temp"), 16 * 1024 * 1024);
        writeFile(FFmpegStagedOutput::stagingPathFor(m_left.savePath), 4096);
        writeFile(m_left.savePath, 2048);

        // The app's own store, over the real SQLite file, behind a disk that can fill up.
        m_sqlite = std::make_shared<SqliteDownloadHistoryRepository>(DatabaseHelper::instance());
        m_disk = std::make_shared<FullDiskRepository>(m_sqlite);
        DownloadHistoryRepository::setInstance(std::make_shared<RetryingHistoryRepository>(m_disk));

        QVERIFY(m_app->start(QSize(960, 875)));
        m_page = m_app->page();
    }

    void cleanupTestCase() { m_app.reset(); }

    // At start-up the record of the killed run became failed and its files went: its card shows
    // "Download failed" with Retry instead of a bar frozen at 30 %, and Retry downloads it.
    void interruptedDownloadOffersRetry() {
        QCOMPARE(stored(kLeftId)->status, DownloadStatus::failed);
        QCOMPARE(documents(), QStringList());

        openTab(QStringLiteral("sidebarHistory"), int(HomeTab::history));
        HistoryItem* item = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((item = card(kLeftId)), 10000);
        shots(QStringLiteral("losses-recovered"), [this](int width) {
            HistoryItem* shown = card(kLeftId);
            QVERIFY(shown);
            QCOMPARE(text(shown, QStringLiteral("historyFailureText")), QStringLiteral("Download failed"));
            QVERIFY(visibleChild<QWidget>(shown, QStringLiteral("historyRetryButton")));
            QVERIFY(!visibleChild<QWidget>(shown, QStringLiteral("historyProgressBar")));
            const QRect inWindow(shown->mapTo(m_app->window(), QPoint(0, 0)), shown->size());
            QVERIFY2(inWindow.right() < width, qPrintable(QString::number(inWindow.right())));
        });

        click(visibleChild<QWidget>(card(kLeftId), QStringLiteral("historyRetryButton")));
        QTRY_VERIFY_WITH_TIMEOUT(stored(kLeftId)->status == DownloadStatus::completed, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            card(kLeftId) && card(kLeftId)->params().download.status == DownloadStatus::completed, 10000);
        QCOMPARE(documents(), QStringList{QFileInfo(m_left.savePath).fileName()});
    }

    // The disk that holds the documents and the database fills up while FFmpeg writes: the sheet
    // says the download failed for want of space, the card offers Retry although the failure
    // could not be stored, nothing is left on the disk, and once there is space again Retry
    // brings the file.
    void fullDiskFailureReachesTheSheetAndTheCard() {
        const QStringList before = documents();
        auto ffmpeg = std::make_unique<StubFfmpeg>(
            QString::fromLatin1(StubFfmpeg::kLastArgument) +
            "sleep 1\nprintf 'ftyp-broken' > \"$last\"\n"
            "echo \"[mp4 @ 0x55] Error writing trailer of $last: No space left on device\" >&2\n"
            "exit 0\n");
        openTab(QStringLiteral("sidebarHome"), int(HomeTab::home));
        AllFilesDownloaderSection* section = nullptr;
        QTRY_VERIFY((section = visibleChild<AllFilesDownloaderSection>(m_page)));
        section->field()->clear();
        m_page->urlController()->clear();
        QTest::keyClicks(section->field(), QStringLiteral("https://media.klipvane.test/watch/full-disk"));
        click(section->downloadButton());
        FormatSheet* formats = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((formats = topSheet<FormatSheet>()), 10000);
        for (QualityOptionTile* tile : formats->tiles()) {
            if (tile->label() == QLatin1String("720p")) {
                click(tile);
            }
        }
        QCOMPARE(formats->downloadButtonText(), QStringLiteral("Download 720p"));
        click(formats->downloadButton());

        QPointer<DownloadProgressSheet> sheet;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = topSheet<DownloadProgressSheet>()), 10000);
        // From here on nothing can be written; the sheet waits on a held clock so it can be
        // looked at.
        m_disk->full = true;
        Motion::setManualClock(true);
        QTRY_VERIFY_WITH_TIMEOUT(sheet && sheet->errorMessage(), 30000);
        const QString id = [&] {
            for (const DownloadHistoryModel& record : TestTasks::waitFor(m_sqlite->getAll())) {
                if (record.id != kLeftId) {
                    return record.id;
                }
            }
            return QString();
        }();
        QVERIFY(!id.isEmpty());
        QCOMPARE(sheet->headingText(), QStringLiteral("Download Failed"));
        QCOMPARE(*sheet->errorMessage(),
                 QStringLiteral("Exception: Conversion failed: No space left on device"));
        QVERIFY(!sheet->showsCancel());
        shots(QStringLiteral("losses-full-disk-sheet"), [&](int) {
            QVERIFY(sheet);
            QCOMPARE(text(sheet, QStringLiteral("ProgressError")), *sheet->errorMessage());
            const QWidget* error = visibleChild<QWidget>(sheet, QStringLiteral("ProgressError"));
            QVERIFY(error);
            const QRect inWindow(error->mapTo(m_app->window(), QPoint(0, 0)), error->size());
            QVERIFY2(m_app->window()->rect().contains(inWindow),
                     qPrintable(QString::number(inWindow.right())));
        });
        Motion::setManualClock(false);
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull() || !OverlayHost::routeOf(sheet)->isShown(), 10000);

        // Nothing of it is left: no temporary file, no partial output, nothing under its name.
        QCOMPARE(documents(), before);
        // The store still says downloading, but the card does not.
        QCOMPARE(stored(id)->status, DownloadStatus::downloading);
        openTab(QStringLiteral("sidebarHistory"), int(HomeTab::history));
        QTRY_VERIFY_WITH_TIMEOUT(card(id), 10000);
        shots(QStringLiteral("losses-full-disk-card"), [&](int) {
            HistoryItem* shown = card(id);
            QVERIFY(shown);
            QCOMPARE(text(shown, QStringLiteral("historyFailureText")), QStringLiteral("Download failed"));
            QVERIFY(visibleChild<QWidget>(shown, QStringLiteral("historyRetryButton")));
        });

        // Space again: Retry stores what waited and downloads it.
        m_disk->full = false;
        ffmpeg.reset();
        click(visibleChild<QWidget>(card(id), QStringLiteral("historyRetryButton")));
        QTRY_VERIFY_WITH_TIMEOUT(stored(id) && stored(id)->status == DownloadStatus::completed, 30000);
        const DownloadHistoryModel done = *stored(id);
        QCOMPARE(done.fileSize, QFileInfo(done.savePath).size());
        const QString probed = MediaFixtures::probe(done.savePath, QStringLiteral("stream=height"));
        QVERIFY2(probed.contains(QStringLiteral("height=720")), qPrintable(probed));
        QStringList expected = before + QStringList{QFileInfo(done.savePath).fileName()};
        expected.sort();
        QCOMPARE(documents(), expected);
    }
};

QTEST_MAIN(LossesRoadTest)
#include "tst_losses_road.moc"
