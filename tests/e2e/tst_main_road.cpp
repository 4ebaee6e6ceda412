// The main road from end to end: the real start-up, home screen, backend client, format sheet,
// download engine, FFmpeg, SQLite history and progress sheet, against a backend on 127.0.0.1
// that resolves links to a clip it serves itself.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>

#include "e2e_app.h"
#include "features/editor/presentation/pages/audio_editor_page.h"
#include "features/editor/presentation/pages/video_editor_page.h"
#include "features/editor/presentation/widgets/editor_controls.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/widgets/history_item.h"
#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/all_files_downloader_section.h"
#include "features/home/presentation/widgets/download_progress_sheet.h"
#include "features/home/presentation/widgets/format_sheet.h"
#include "features/home/presentation/widgets/quality_option_tile.h"
#include "infrastructure/database/download_history_repository.h"
#include "infrastructure/database/download_status.h"
#include "infrastructure/shared/views/cubit_provider.h"
#include "infrastructure/shared/views/holdable_button.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/text_editing_controller.h"
#include "infrastructure/shared/views/trim_fine_tune_row.h"
#include "platform/paths/app_paths.h"
#include "support/media_fixtures.h"
#include "support/test_environment.h"
#include "support/test_http_server.h"
#include "support/wait_for_task.h"

namespace {
// Drives the whole application through its main user paths against a local HTTP server that
// answers the backend calls and serves a clip made by FFmpeg at start-up. initTestCase builds the
// clip and thumbnail, registers the routes and starts the app once, and every later slot shares
// that app, server and history database. Qt Test runs the slots in declaration order, and the
// order matters: the link downloads create the video records that editsAVideoRecord edits, and
// only the very first download finds an empty history. The audio tests store their own records and
// files, and the keyboard test repeats a download without the mouse. kTitle and kClipSeconds are
// what the fake backend reports and what the saved records and probed files are checked against.
const QString kTitle = QStringLiteral("Klipvane test clip");
constexpr int kClipSeconds = 2;

using E2e::click;
using E2e::visibleChild;

// Presses a key where the keyboard focus is (the window when nothing has it).
void press(QWidget* window, int key) {
    // Falls back to the window so a key press still lands somewhere before any widget has taken
    // focus.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(target, Qt::Key(key));
    // Processing events lets focus moves and click handlers run before the caller reads the new
    // focus widget.
    QCoreApplication::processEvents();
}

// Presses Tab until `reached` holds for the focused view; false after a whole round.
template <class Pred>
bool tabUntil(QWidget* window, Pred reached, int most = 80) {
    // Each pass sends one Tab and then tests the newly focused widget, so the widget that had
    // focus before the first press is never matched. With the default of 80 it gives up after 80
    // presses.
    for (int i = 0; i < most; ++i) {
        press(window, Qt::Key_Tab);
        if (reached(QApplication::focusWidget())) {
            return true;
        }
    }
    return false;
}

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// non-empty expected content.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<DownloadHistoryModel> storedRecords() {
    // Passes the repository's getAll task through TestTasks::waitFor, so the call returns the
    // stored list directly. The tests poll it inside QTRY macros to see writes the app makes in
    // the background.
    return TestTasks::waitFor(DownloadHistoryRepository::instance().getAll());
}
}  // namespace

// The app, the server and the clip bytes live for the whole run because initTestCase sets them up
// once and the slots depend on what earlier slots left behind. m_page is the home page taken from
// the started app and is the root for every widget lookup.
class MainRoadTest : public QObject {
    Q_OBJECT
    std::unique_ptr<E2eApp> m_app;
    TestHttpServer m_server;
    QByteArray m_clip;
    HomePage* m_page = nullptr;

    OverlayHost* host() const { return m_app->host(); }
    template <class T>
    T* topSheet() const {
        return m_app->top<T>();
    }

    // A backend reply for one media item that this server serves.
    QByteArray resolution(const QString& link) const {
        // The thumbnail and best_url point back at this same server, so the format sheet's
        // follow-up fetches stay local. Those fetches go to /media/, the directory route set up in
        // initTestCase. webpage_url echoes the link that was sent.
        QJsonObject data{{"id", "clip-1"},
                         {"title", kTitle},
                         {"thumbnail", m_server.url(QStringLiteral("/media/thumb.png"))},
                         {"duration", kClipSeconds},
                         {"best_url", m_server.url(QStringLiteral("/media/clip.mp4"))},
                         {"uploader", "klipvane"},
                         {"webpage_url", link}};
        // Only TikTok-looking links get the extractor field.
        if (link.contains(QLatin1String("tiktok"))) {
            data.insert("extractor", "TikTok");
        }
        // The item is wrapped in an envelope with a message, a status of 200 and the item under
        // "data".
        return QJsonDocument(QJsonObject{{"message", "success"}, {"status", 200}, {"data", data}}).toJson();
    }

    // A finished 3-s MP3 download saved at `source`, stored in History as it is.
    static DownloadHistoryModel storeAudioRecord(const QString& id, const QString& title, const QString& url,
                                                 const QString& source) {
        // The fields mirror a finished download: progress 100, completed status and a size read
        // from the file on disk. That lets History offer Edit without any download having run. The
        // duration of 3 matches the 3-second MP3 that the audio tests generate.
        DownloadHistoryModel record;
        record.id = id;
        record.title = title;
        record.url = url;
        record.savePath = source;
        record.format = QStringLiteral("MP3");
        record.fileSize = QFileInfo(source).size();
        record.duration = 3;
        record.progress = 100;
        record.status = DownloadStatus::completed;
        record.createdAt = QDateTime::currentDateTimeUtc();
        record.updatedAt = record.createdAt;
        // Waiting for the insert guarantees the record is in the database before the History tab
        // is reloaded from it.
        TestTasks::waitFor(DownloadHistoryRepository::instance().insert(record));
        return record;
    }

    // History reloaded (the history shows what the state holder last loaded, as after a
    // finished download), then History -> the record's Edit: `editor` is the audio editor that
    // opens on the editor tab.
    void editAudioFromHistory(const QString& id, AudioEditorPage*& editor) {
        // Without this reload the newly inserted record would not be in the state History shows,
        // and its card would never appear.
        TestTasks::waitFor(CubitProvider::of<HistoryCubit>(m_page)->loadDownloads());
        click(visibleChild<QWidget>(m_page, QStringLiteral("sidebarHistory")));
        QTRY_COMPARE(m_page->tab(), int(HomeTab::history));
        QWidget* card = nullptr;
        // Cards are named historyItem_ followed by the record id, so each record's card can be
        // found directly. The 10-second timeout covers the History list being rebuilt after the
        // reload.
        QTRY_VERIFY_WITH_TIMEOUT((card = visibleChild<QWidget>(m_page, QStringLiteral("historyItem_") + id)),
                                 10000);
        QWidget* edit = nullptr;
        QTRY_VERIFY((edit = visibleChild<QWidget>(card, QStringLiteral("historyEditChip"))));
        click(edit);
        // Callers must check QTest::currentTestFailed() after this returns. A failing QTRY or
        // QCOMPARE here only returns from this helper, which can leave `editor` null.
        QTRY_VERIFY_WITH_TIMEOUT((editor = visibleChild<AudioEditorPage>(m_page)), 10000);
        QCOMPARE(m_page->tab(), int(HomeTab::editor));
    }

private Q_SLOTS:
    void initTestCase() {
        m_app = std::make_unique<E2eApp>();

        // The served directory sits under the test environment's root, and both fixtures are
        // written into it.
        const QString served = m_app->env().root() + QStringLiteral("/served");
        QDir().mkpath(served);
        const QString clip =
            MediaFixtures::makeVideo(served + QStringLiteral("/clip.mp4"), kClipSeconds, 640, 480);
        QVERIFY2(!clip.isEmpty(), "ffmpeg could not make the clip");
        QVERIFY(!MediaFixtures::makeImage(served + QStringLiteral("/thumb.png"), 160, 120).isEmpty());
        m_clip = readAll(clip);
        // Checking for more than 50 KiB makes sure the byte-for-byte comparisons later compare
        // real video content and not a near-empty file.
        QVERIFY(m_clip.size() > 50 * 1024);

        // The backend: resolution on the generic and the TikTok paths, the TikTok proxy
        // stream, and the media files themselves.
        const auto resolve = [this](const TestHttpRequest& request) {
            // A body with no "url" member resolves as an empty link.
            const QString link = QJsonDocument::fromJson(request.body).object().value("url").toString();
            return TestHttpResponse::json(resolution(link));
        };
        // The generic path and the TikTok path share one handler, so both return the same item.
        // The rows of downloadsFromALink tell them apart by request counts.
        m_server.route("POST", QStringLiteral("/api/downloader"), resolve);
        m_server.route("POST", QStringLiteral("/api/tiktok/download"), resolve);
        // `clip` is captured by value because it is a local of initTestCase and the handler runs
        // long after this function returns. The stream route answers with the whole clip file, so
        // its download must match m_clip byte for byte.
        m_server.route("POST", QStringLiteral("/api/tiktok/stream"), [clip](const TestHttpRequest&) {
            TestHttpResponse response;
            response.filePath = clip;
            response.headers << qMakePair(QByteArray("Content-Type"), QByteArray("video/mp4"));
            return response;
        });
        m_server.serveDirectory(QStringLiteral("/media/"), served);
        QVERIFY(m_server.listen(true));

        // The backend base is the server's /api, which the routes above extend with /downloader
        // and /tiktok/... This is set before the app starts.
        E2eApp::useBackend(m_server.url(QStringLiteral("/api")));
        // The window size is fixed at 1500x900, which is the layout the desktop sidebar and link
        // field are looked up in.
        QVERIFY(m_app->start(QSize(1500, 900)));
        m_page = m_app->page();
    }

    void cleanupTestCase() { m_app.reset(); }

    // Each row names the path that must receive the resolve call, the format tile to pick, and the
    // path the engine must fetch. It also gives the height expected after conversion.
    void downloadsFromALink_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("resolvePath");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("fetchPath");
        QTest::addColumn<int>("height");  // 0: the served bytes as they are
        QTest::newRow("Best Quality through the TikTok stream")
            << "https://www.tiktok.com/@klipvane/video/7300000000000000001"
            << "/api/tiktok/download"
            << "Best Quality"
            << "/api/tiktok/stream" << 0;
        QTest::newRow("720p of a generic link") << "https://media.klipvane.test/watch/clip-1"
                                                << "/api/downloader"
                                                << "720p"
                                                << "/media/clip.mp4" << 720;
        QTest::newRow("Original of a generic link") << "https://media.klipvane.test/watch/clip-2"
                                                    << "/api/downloader"
                                                    << "Original"
                                                    << "/media/clip.mp4" << 0;
    }
    void downloadsFromALink() {
        QFETCH(QString, link);
        QFETCH(QString, resolvePath);
        QFETCH(QString, format);
        QFETCH(QString, fetchPath);
        QFETCH(int, height);
        QStringList knownIds;
        // The ids stored before this row are snapshotted so the record this row creates can be
        // told apart from the older ones.
        for (const DownloadHistoryModel& r : storedRecords()) {
            knownIds << r.id;
        }
        // Only the first row of the run sees an empty history. That decides which tab is expected
        // at the end.
        const bool firstDownload = knownIds.isEmpty();
        // Clearing the server's log makes requestCount count only the requests this row causes.
        m_server.clearRequests();

        // Back to the home tab the way a user goes there.
        if (m_page->tab() != HomeTab::home) {
            click(visibleChild<QWidget>(m_page, QStringLiteral("sidebarHome")));
            QTRY_COMPARE(m_page->tab(), int(HomeTab::home));
        }
        AllFilesDownloaderSection* card = nullptr;
        QTRY_VERIFY((card = visibleChild<AllFilesDownloaderSection>(m_page)));

        // Type the link and press Download.
        card->field()->clear();
        // Both the field and the page's URL controller are cleared. The compare after typing then
        // proves the typed text alone reached the controller.
        m_page->urlController()->clear();
        QTest::keyClicks(card->field(), link);
        QCOMPARE(m_page->urlController()->text(), link);
        click(card->downloadButton());

        // The backend resolves it; the format sheet opens.
        FormatSheet* formats = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((formats = topSheet<FormatSheet>()), 10000);
        // Exactly one resolve call is expected on the row's path, so the other resolve path must
        // not have been used for this link.
        QCOMPARE(m_server.requestCount(resolvePath), 1);
        TestHttpRequest resolveRequest;
        for (const TestHttpRequest& request : m_server.requests()) {
            if (request.path == resolvePath) {
                resolveRequest = request;
            }
        }
        QCOMPARE(QJsonDocument::fromJson(resolveRequest.body).object().value("url").toString(), link);
        // The resolve request must carry no x-request-signature header.
        QVERIFY(!resolveRequest.headers.contains("x-request-signature"));

        QualityOptionTile* tile = nullptr;
        // Tiles are matched on their visible label. If labels repeat, the last match is kept.
        for (QualityOptionTile* candidate : formats->tiles()) {
            if (candidate->label() == format) {
                tile = candidate;
            }
        }
        QVERIFY2(tile, qPrintable(QStringLiteral("no tile ") + format));
        click(tile);
        // The sheet's button text follows the selection. For example, picking "720p" must relabel
        // it "Download 720p" before it is pressed.
        QCOMPARE(formats->downloadButtonText(), QStringLiteral("Download ") + format);
        click(formats->downloadButton());

        // The progress sheet follows the download to its end and closes by itself.
        QPointer<DownloadProgressSheet> progress;
        QTRY_VERIFY_WITH_TIMEOUT((progress = topSheet<DownloadProgressSheet>()), 10000);
        // The new record, once the engine's last write (the file's size) is in.
        std::optional<DownloadHistoryModel> record;
        // A new completed record with a size above 0 is the sign the engine has finished writing.
        // The record is copied out for the checks below.
        const auto completed = [&record, &knownIds] {
            for (const DownloadHistoryModel& r : storedRecords()) {
                if (!knownIds.contains(r.id) && r.status == DownloadStatus::completed && r.fileSize > 0) {
                    record = r;
                    return true;
                }
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(completed(), 20000);
        // Either the sheet is gone or its overlay route is no longer shown. Both count as closed
        // by itself.
        QTRY_VERIFY_WITH_TIMEOUT(progress.isNull() || !OverlayHost::routeOf(progress)->isShown(), 10000);
        QVERIFY(progress.isNull() || progress->isCompleted());

        // The record, the file in the documents folder and what was fetched.
        QCOMPARE(record->title, std::optional<QString>(kTitle));
        QCOMPARE(record->format, format);
        QCOMPARE(record->progress, qint64(100));
        // The saved file must sit directly in the documents folder and keep an .mp4 name. No
        // ".temp" twin may be left beside it.
        QCOMPARE(QFileInfo(record->savePath).absolutePath(), QDir(AppPaths::documentsDir()).absolutePath());
        QVERIFY(record->savePath.endsWith(QLatin1String(".mp4")));
        QVERIFY(!QFile::exists(record->savePath + QStringLiteral(".temp")));
        QCOMPARE(record->fileSize, QFileInfo(record->savePath).size());
        // The media path is fetched exactly once per download.
        QCOMPARE(m_server.requestCount(fetchPath), 1);
        // A height of 0 means the served bytes must be saved unchanged. Otherwise the file was
        // re-encoded, and a 720 height with the source's 4:3 shape gives 720 * 640 / 480 = 960
        // width, in H.264.
        if (height == 0) {
            QVERIFY(readAll(record->savePath) == m_clip);
        } else {
            const QString probed =
                MediaFixtures::probe(record->savePath, QStringLiteral("stream=codec_name,width,height"));
            QVERIFY2(probed.contains(QStringLiteral("height=%1").arg(height)), qPrintable(probed));
            QVERIFY2(probed.contains(QStringLiteral("width=960")), qPrintable(probed));
            QVERIFY2(probed.contains(QStringLiteral("codec_name=h264")), qPrintable(probed));
        }

        // The link went into the link history; the first download ever opened the history.
        QCOMPARE(m_page->desktopLinkHistory().value(0), link);
        QCOMPARE(m_page->tab(), int(firstDownload ? HomeTab::history : HomeTab::home));
    }

    // History -> Edit on a completed video -> trim 0.5..1.7 s -> WEBM -> Export: the record
    // points to the new file and the old one is gone.
    void editsAVideoRecord() {
        // Depends on downloadsFromALink having left at least one completed .mp4 record.
        const QList<DownloadHistoryModel> before = storedRecords();
        QVERIFY(!before.isEmpty());
        if (m_page->tab() != HomeTab::history) {
            click(visibleChild<QWidget>(m_page, QStringLiteral("sidebarHistory")));
            QTRY_COMPARE(m_page->tab(), int(HomeTab::history));
        }
        // A completed video downloaded above.
        std::optional<DownloadHistoryModel> video;
        // The last completed .mp4 in the stored order is the one edited.
        for (const DownloadHistoryModel& r : before) {
            if (r.status == DownloadStatus::completed && r.savePath.endsWith(QLatin1String(".mp4"))) {
                video = r;
            }
        }
        QVERIFY(video);
        HistoryItem* card = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (card = visibleChild<HistoryItem>(m_page, QStringLiteral("historyItem_") + video->id)), 10000);
        // The record is taken from the card's own parameters, and its path must match the
        // database's. This proves the editor is opened on what History shows.
        const DownloadHistoryModel record = card->params().download;
        QCOMPARE(record.savePath, video->savePath);
        QWidget* edit = nullptr;
        QTRY_VERIFY((edit = visibleChild<QWidget>(card, QStringLiteral("historyEditChip"))));
        click(edit);
        QTRY_COMPARE(m_page->tab(), int(HomeTab::editor));

        VideoEditorPage* editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = visibleChild<VideoEditorPage>(m_page)), 10000);
        QCOMPARE(editor->filePath(), record.savePath);
        QTRY_VERIFY_WITH_TIMEOUT(editor->isVideoInitialized(), 20000);
        // The player may learn the length a moment after its first frame.
        QTRY_VERIFY_WITH_TIMEOUT(editor->videoDurationMs() > 0, 10000);
        // Before any trim, the end handle sits at the full length. For the 2-s clip that is about
        // 2000 ms, within 100 ms.
        QCOMPARE(editor->trimEndMs(), editor->videoDurationMs());
        QVERIFY2(qAbs(editor->videoDurationMs() - kClipSeconds * 1000) < 100,
                 qPrintable(QString::number(editor->videoDurationMs())));
        // The options are shown from the event loop once the player is open.
        QTRY_VERIFY(visibleChild<QWidget>(editor, QStringLiteral("formatChip_WEBM")));
        // Trimming from 500 to 1700 ms keeps 1200 ms, so the export must probe at 1.2 s within
        // 0.05 s.
        editor->setTrimRange(500, 1700);
        click(visibleChild<QWidget>(editor, QStringLiteral("formatChip_WEBM")));
        QCOMPARE(editor->outputFormat(), QStringLiteral("WEBM"));
        click(visibleChild<QWidget>(editor, QStringLiteral("editorExportButton")));
        QTRY_VERIFY(editor->isExporting());

        // The editor closes with the new file; the home screen updates the record.
        const auto edited = [&record] {
            for (const DownloadHistoryModel& r : storedRecords()) {
                if (r.id == record.id && r.savePath.endsWith(QLatin1String(".webm"))) {
                    return true;
                }
            }
            return false;
        };
        // Encoding to WEBM can take long, hence the 60-second wait. The record keeps its id and
        // only its path changes to the .webm file.
        QTRY_VERIFY_WITH_TIMEOUT(edited(), 60000);
        QTRY_COMPARE(m_page->tab(), int(HomeTab::history));
        DownloadHistoryModel after;
        for (const DownloadHistoryModel& r : storedRecords()) {
            if (r.id == record.id) {
                after = r;
            }
        }
        QCOMPARE(after.format, QStringLiteral("WEBM"));
        QCOMPARE(QFileInfo(after.savePath).absolutePath(), QDir(AppPaths::documentsDir()).absolutePath());
        // The export gets a name starting with "edited_" in the documents folder, and the source
        // .mp4 must have been deleted.
        QVERIFY(QFileInfo(after.savePath).fileName().startsWith(QLatin1String("edited_")));
        QCOMPARE(after.fileSize, QFileInfo(after.savePath).size());
        QVERIFY(!QFile::exists(record.savePath));
        const QString probed = MediaFixtures::probe(after.savePath, QStringLiteral("format=duration"));
        // The text after the first '=' is read as seconds. For example, "duration=1.200000" gives
        // 1.2.
        const double duration = probed.section(QLatin1Char('='), 1).toDouble();
        QVERIFY2(qAbs(duration - 1.2) <= 0.05, qPrintable(probed));
    }

    // A completed audio record in History -> Edit -> trim -> export as WAV -> back in History
    // with the record on the new file and the old file gone.
    void editsAnAudioRecord() {
        // The source is made here rather than downloaded, so this test does not depend on the
        // earlier ones. It is a 3-s, 44.1 kHz stereo 440 Hz sine encoded as MP3.
        const QString source = QDir(AppPaths::documentsDir()).filePath(QStringLiteral("Edit me.mp3"));
        QDir().mkpath(AppPaths::documentsDir());
        QVERIFY(MediaFixtures::run(
            QStringLiteral("ffmpeg"),
            {"-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=44100:duration=3", "-ac", "2", "-c:a", "libmp3lame", source}));
        const DownloadHistoryModel record =
            storeAudioRecord(QStringLiteral("9000000000001"), QStringLiteral("An audio to edit"),
                             QStringLiteral("https://media.klipvane.test/audio.mp3"), source);

        AudioEditorPage* editor = nullptr;
        editAudioFromHistory(record.id, editor);
        // A failure inside the helper only returns from the helper, so the test stops here and
        // never dereferences a null editor.
        if (QTest::currentTestFailed()) {
            return;
        }
        // A decoded length within 200 ms of 3000 ms shows the right file was opened. The editor
        // starts on the record's MP3 format.
        QTRY_VERIFY_WITH_TIMEOUT(editor->isAudioInitialized(), 15000);
        QVERIFY(qAbs(editor->audioDurationMs() - 3000) < 200);
        QCOMPARE(editor->currentFormat(), QStringLiteral("MP3"));

        // Trim 500 ms off the start with the fine-tune button, pick WAV, export.
        for (int i = 0; i < 5; ++i) {
            click(editor->fineTuneRow()->startPlus());
        }
        QCOMPARE(editor->trimStartMs(), qint64(500));
        click(visibleChild<QWidget>(editor, QStringLiteral("audioFormatWAV")));
        QCOMPARE(editor->selectedFormat().value_or(QString()), QStringLiteral("WAV"));
        // The kept span is read before export. With the end at about 3000 ms it is about 2500 ms,
        // which the probed WAV length must match within 100 ms.
        const qint64 keptMs = editor->trimEndMs() - editor->trimStartMs();
        click(editor->exportButton());

        // Back in History, the record on the new file.
        QTRY_COMPARE_WITH_TIMEOUT(m_page->tab(), int(HomeTab::history), 20000);
        // The WAV keeps the source's base name, so "Edit me.mp3" becomes "Edit me.wav" in the same
        // folder.
        const QString wav = QDir(AppPaths::documentsDir()).filePath(QStringLiteral("Edit me.wav"));
        std::optional<DownloadHistoryModel> updated;
        // The loop polls until the record points at the WAV, because History can show before the
        // database write lands.
        QTRY_VERIFY_WITH_TIMEOUT(
            (updated = TestTasks::waitFor(DownloadHistoryRepository::instance().getById(record.id))) &&
                updated->savePath == wav,
            10000);
        QCOMPARE(updated->format, QStringLiteral("WAV"));
        QVERIFY(QFile::exists(wav));
        QCOMPARE(updated->fileSize, QFileInfo(wav).size());
        // The MP3 source must be gone, and the WAV must be 16-bit little-endian PCM.
        QVERIFY(!QFile::exists(source));
        const QString probed = MediaFixtures::probe(wav, QStringLiteral("format=duration:stream=codec_name"));
        QVERIFY2(probed.contains(QStringLiteral("codec_name=pcm_s16le")), qPrintable(probed));
        const qsizetype at = probed.indexOf(QStringLiteral("duration="));
        QVERIFY(at >= 0);
        // "duration=" is 9 characters long, so the number starts 9 past its index and runs to the
        // end of that line.
        const double seconds = probed.mid(at + 9).section(QLatin1Char('\n'), 0, 0).toDouble();
        QVERIFY2(qAbs(seconds * 1000 - keptMs) < 100, qPrintable(probed));
    }

    // A completed audio record whose file no player nor ffmpeg can read (noise under an MP3's
    // name): History -> Edit says so with the way back, which Tab reaches and Enter takes;
    // back in History, the record and its file are as they were.
    void anUnreadableAudioRecordSaysSoAndStaysAsItWas() {
        const QString source = QDir(AppPaths::documentsDir()).filePath(QStringLiteral("Noise.mp3"));
        QDir().mkpath(AppPaths::documentsDir());
        // A fixed seed gives the same 20 KiB of random bytes on every run, so the file is
        // reproducible yet not valid audio.
        QByteArray noise(20 * 1024, Qt::Uninitialized);
        QRandomGenerator random(66);
        for (char& byte : noise) {
            byte = char(random.bounded(256));
        }
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(noise), noise.size());
        }
        const DownloadHistoryModel record =
            storeAudioRecord(QStringLiteral("9000000000002"), QStringLiteral("An audio that cannot be read"),
                             QStringLiteral("https://media.klipvane.test/noise.mp3"), source);
        // The stored record is kept as a snapshot so the end of the test can prove that backing
        // out changed nothing in the database.
        const std::optional<DownloadHistoryModel> stored =
            TestTasks::waitFor(DownloadHistoryRepository::instance().getById(record.id));
        QVERIFY(stored);

        AudioEditorPage* editor = nullptr;
        editAudioFromHistory(record.id, editor);
        if (QTest::currentTestFailed()) {
            return;
        }
        QWidget* back = nullptr;
        // Up to 30 s is allowed for the player and FFmpeg to both give up on the file before the
        // failure view appears.
        QTRY_VERIFY_WITH_TIMEOUT((back = visibleChild<QWidget>(editor, QStringLiteral("loadFailureBack"))),
                                 30000);
        QCOMPARE(E2e::text(editor, QStringLiteral("loadFailureMessage")),
                 QStringLiteral("This audio file can't be opened."));
        QVERIFY(!editor->isAudioInitialized());

        QWidget* window = m_app->window();
        // The way back must be reachable by Tab and taken with Return, with no mouse involved.
        QVERIFY(tabUntil(window, [back](QWidget* w) { return w == back; }));
        press(window, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_page->tab(), int(HomeTab::history), 10000);
        QCOMPARE(TestTasks::waitFor(DownloadHistoryRepository::instance().getById(record.id)), stored);
        QCOMPARE(readAll(source), noise);
        // Only Noise.mp3 may match Noise*, hidden files included. This rules out a partial export
        // or a renamed copy left by the failed load.
        QCOMPARE(
            QDir(AppPaths::documentsDir()).entryList({QStringLiteral("Noise*")}, QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("Noise.mp3")});
    }

    // Defined after the class, and run last as the final private slot.
    void downloadsByKeyboardAlone();
};

// The same road without a mouse: Tab to the link field, type, Enter; Tab to a format,
// Space; Tab to Download, Enter.
void MainRoadTest::downloadsByKeyboardAlone() {
    // New records are found by id against this snapshot, as in downloadsFromALink.
    QStringList knownIds;
    for (const DownloadHistoryModel& r : storedRecords()) {
        knownIds << r.id;
    }
    QWidget* window = m_app->window();
    if (m_page->tab() != HomeTab::home) {
        QWidget* home = visibleChild<QWidget>(m_page, QStringLiteral("sidebarHome"));
        QVERIFY(home);
        // When another tab is showing, the sidebar's Home entry is reached by Tab and taken with
        // Return.
        QVERIFY(tabUntil(window, [home](QWidget* w) { return w == home; }));
        press(window, Qt::Key_Return);
        QTRY_COMPARE(m_page->tab(), int(HomeTab::home));
    }
    AllFilesDownloaderSection* card = nullptr;
    QTRY_VERIFY((card = visibleChild<AllFilesDownloaderSection>(m_page)));
    // The controller is cleared so the field starts empty before the link is typed.
    m_page->urlController()->clear();
    QLineEdit* field = card->field();
    QVERIFY(tabUntil(window, [field](QWidget* w) { return w == field; }));
    const QString link = QStringLiteral("https://media.klipvane.test/watch/keyboard-1");
    QTest::keyClicks(field, link);
    // Key_Enter is the keypad Enter, so the field must accept it as well as Return to start
    // resolving.
    press(window, Qt::Key_Enter);

    FormatSheet* formats = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((formats = topSheet<FormatSheet>()), 10000);
    const QString format = QStringLiteral("Original");
    // The predicate only matches a quality tile whose label is "Original". Other focusable widgets
    // in the sheet are tabbed past.
    QVERIFY(tabUntil(window, [&format](QWidget* w) {
        auto* tile = qobject_cast<QualityOptionTile*>(w);
        return tile && tile->label() == format;
    }));
    // Space on the focused tile selects it, as the button text then confirms.
    press(window, Qt::Key_Space);
    QCOMPARE(formats->downloadButtonText(), QStringLiteral("Download ") + format);
    // Focus stayed on the chosen format after the options were redrawn.
    auto* focused = qobject_cast<QualityOptionTile*>(QApplication::focusWidget());
    QVERIFY(focused);
    QCOMPARE(focused->label(), format);
    QVERIFY(focused->isSelected());
    QWidget* download = formats->downloadButton();
    // Tabbing goes on from the selected tile to the sheet's Download button, which Return then
    // presses.
    QVERIFY(tabUntil(window, [download](QWidget* w) { return w == download; }));
    press(window, Qt::Key_Return);

    QPointer<DownloadProgressSheet> progress;
    QTRY_VERIFY_WITH_TIMEOUT((progress = topSheet<DownloadProgressSheet>()), 10000);
    // The first new completed record decides the result, and it passes only if its format is
    // "Original".
    const auto completed = [&knownIds] {
        for (const DownloadHistoryModel& r : storedRecords()) {
            if (!knownIds.contains(r.id) && r.status == DownloadStatus::completed && r.fileSize > 0) {
                return r.format == QLatin1String("Original");
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(completed(), 20000);
    // As with the clicked downloads, the progress sheet must close or be destroyed once the record
    // is complete.
    QTRY_VERIFY_WITH_TIMEOUT(progress.isNull() || !OverlayHost::routeOf(progress)->isShown(), 10000);
}

QTEST_MAIN(MainRoadTest)
#include "tst_main_road.moc"
