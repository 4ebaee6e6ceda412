/*
 * Drives GalleryToolFlow, the gallery's path from a chosen tool to a saved or shared result,
 * against fakes. These are a picker that answers from a field, a runner whose probes always report
 * a usable clip, a share service that records requests, and storage callbacks that read the test's
 * fields only when called. init gives each test a fresh environment, window, HistoryCubit and
 * flow. A run then goes through the source sheet, the file or history picker, the action sheet and
 * the result dialog, ending in a share or a save, while the test clicks, sends keys or changes
 * those fields in between. Data-driven tests also pin the flow's static helpers for unique save
 * names, MIME types, size texts and source options.
 */
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QTest>
#include <QTimer>

#include "features/gallery/presentation/pages/gallery_tool_flow.h"
#include "features/gallery/presentation/widgets/gallery_media_action_sheet.h"
#include "features/gallery/presentation/widgets/gallery_tool_flow_views.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "features/home/presentation/cubit/sidebar_controller.h"
#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/download_history_repository.h"
#include "infrastructure/database/sqlite_download_history_repository.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "platform/core/next_emission.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "support/fake_ffmpeg_runner.h"
#include "support/fake_share_service.h"
#include "support/history_world.h"
#include "support/media_fixtures.h"
#include "support/test_environment.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"
#include "support/view_rows.h"
#include "support/wait_for_task.h"

// Declared so these enums can serve as QFETCH column types in the data-driven tests.
Q_DECLARE_METATYPE(GalleryEditorTool)
Q_DECLARE_METATYPE(GalleryMediaKind)

namespace {
// Records each extension list the flow asks with, and answers with whatever answer holds at the
// moment of the call; left empty, no file is chosen.
class FakePicker : public MediaFilePicker {
public:
    std::optional<QString> answer;
    QList<QStringList> asked;
    QCoro::Task<std::optional<QString>> pickMediaFile(QStringList extensions) override {
        asked << extensions;
        const std::optional<QString> value = answer;
        co_return value;
    }
};

// Every output probes as a usable video with audio.
class UsableRunner : public FakeFFmpegRunner {
public:
    // Any path probes as 2000 ms of video with sound, so every file the flow probes through this
    // runner looks usable; all other behaviour comes from FakeFFmpegRunner.
    QCoro::Task<MediaProbe> probe(QString) override { co_return videoWithSound(2000); }
};

// The id doubles as the creation time in milliseconds since the epoch, so a larger id sorts as
// newer. A null title keeps the model's default, while an empty or blank title is stored as given;
// the url is built from the id, and updatedAt equals createdAt.
DownloadHistoryModel record(const QString& id, const QString& path, DownloadStatus status, qint64 size = 0,
                            const QString& title = QString()) {
    DownloadHistoryModel model;
    model.id = id;
    if (!title.isNull()) {
        model.title = title;
    }
    model.url = QStringLiteral("https://media.test/") + id;
    model.savePath = path;
    model.format = QStringLiteral("Original");
    model.fileSize = size;
    model.status = status;
    model.createdAt = QDateTime::fromMSecsSinceEpoch(id.toLongLong());
    model.updatedAt = model.createdAt;
    return model;
}

// Creates any missing parent folders first, so files can be written under folders that do not
// exist yet.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
}  // namespace

// Holds a save until the test opens it (a signal of its own: QCoro binds a timer's private
// signal tag by reference, which the sanitizer reports).
class SaveGate : public QObject {
    Q_OBJECT
public:
    // The zero timer emits opened on a later turn of the event loop rather than inside this call,
    // so the waiting save resumes from the loop.
    void openSoon() { QTimer::singleShot(0, this, &SaveGate::opened); }
Q_SIGNALS:
    void opened();
};

class TestGalleryToolFlow : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<ViewHarness> m_window;
    std::unique_ptr<HistoryCubit> m_cubit;
    // Held by a shared pointer because services() hands the same picker to the flow, while the
    // test keeps setting its answer and reading its calls.
    std::shared_ptr<FakePicker> m_picker;
    UsableRunner m_runner;
    // Lives across tests; cleanup clears its requests and failure and restores a successful
    // answer.
    FakeShareService m_share;
    // Where a save lands unless m_useDocumentsFolder is set; a test may point it elsewhere between
    // two saves.
    QString m_folder;
    // The storage permission callback's answer, read only after any hold has been released.
    bool m_allowed = true;
    // While held, the storage check waits until it is released: the dialog stays saving.
    bool m_holdSave = false;
    SaveGate m_releaseSave;
    // The app's own download folder (made below HOME when asked for) instead of m_folder.
    bool m_useDocumentsFolder = false;
    GalleryToolFlow* m_flow = nullptr;
    // Counts calls of the flow's callback for the All tool.
    int m_showAll = 0;

    // Both callbacks capture this and read the fields only when the flow calls them, so a test can
    // change m_allowed, m_holdSave or m_folder while a dialog is open.
    GalleryToolServices services() {
        GalleryToolServices s;
        s.runner = &m_runner;
        s.filePicker = m_picker;
        s.share = &m_share;
        s.storagePermission = [this]() -> QCoro::Task<bool> {
            // The dialog stays in its saving state until the test calls m_releaseSave.openSoon.
            if (m_holdSave) {
                co_await nextEmission(&m_releaseSave, &SaveGate::opened);
            }
            // Read after the wait, so a test can refuse permission while the save is held, as the
            // keyboard test does.
            const bool allowed = m_allowed;
            co_return allowed;
        };
        s.storagePath = [this]() -> QCoro::Task<QString> {
            // Not a coroutine itself: each branch returns a task, either the resolved app folder
            // or one that yields m_folder.
            if (m_useDocumentsFolder) {
                return SidebarController::resolveStoragePath();
            }
            // m_folder is copied into the coroutine as a by-value parameter, so the task depends
            // neither on the temporary lambda object nor on later changes to the field.
            return [](QString folder) -> QCoro::Task<QString> { co_return folder; }(m_folder);
        };
        return s;
    }

    // Sends the key to whatever holds focus now, then handles pending events so that focus moves
    // and clicks have settled before the next step reads them.
    static void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        QVERIFY2(target, "nothing has the keyboard focus");
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
    static QString focusedName() {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }
    // Tabs until `name` has the focus; false after a whole round without it.
    static bool tabTo(const QString& name) {
        // Stops as soon as the name has focus, so a widget that is already focused costs no Tab.
        for (int i = 0; i < 12 && focusedName() != name; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCoreApplication::processEvents();
        }
        return focusedName() == name;
    }

private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        prepareViewTests();
    }
    // Every field a test may change is reset here, so no test sees the previous test's answers,
    // holds or folders.
    void init() {
        m_env = std::make_unique<TestEnvironment>();
        m_window = ViewHarness::shown(QSize(1200, 800), false);
        m_cubit = std::make_unique<HistoryCubit>();
        m_picker = std::make_shared<FakePicker>();
        // The default save folder lies under the environment's root.
        m_folder = m_env->root() + "/Documents/Klipvane";
        m_allowed = true;
        m_holdSave = false;
        m_useDocumentsFolder = false;
        m_showAll = 0;
        // The callback stands for showing every tool; allShowsToolsTab counts it through
        // m_showAll.
        m_flow =
            new GalleryToolFlow(m_window->host->page(), services(), m_cubit.get(), [this] { ++m_showAll; });
    }
    // The window goes first, then the cubit, and the database is closed before the environment is
    // released.
    void cleanup() {
        m_window.reset();
        m_cubit.reset();
        DatabaseHelper::instance().closeBlocking();
        m_env.reset();
        // m_share is a member that lasts across tests, so its requests, failure and answer are set
        // back to a plain successful share.
        m_share.requests.clear();
        m_share.failure.reset();
        m_share.result = {ShareResult::Status::success, ShareTarget::openWithDefaultApp};
    }

    // A taken name gets _N before its last dot, counting from 1 up to the first free name: a.b.mp4
    // becomes a.b_1.mp4, and with clip.mp4 and clip_1.mp4 both taken, clip.mp4 becomes clip_2.mp4.
    // A name whose only dot is its first character, or that has no dot, gets the suffix at its
    // end.
    void uniqueSavePath_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << "clip.mp4" << QStringList{} << "clip.mp4";
        QTest::newRow("base and base_1 taken")
            << "clip.mp4" << QStringList{"clip.mp4", "clip_1.mp4"} << "clip_2.mp4";
        QTest::newRow("two dots") << "a.b.mp4" << QStringList{"a.b.mp4"} << "a.b_1.mp4";
        QTest::newRow("hidden name") << ".hidden" << QStringList{".hidden"} << ".hidden_1";
        QTest::newRow("no dot") << "noext" << QStringList{"noext"} << "noext_1";
        QTest::newRow("gap is not reused") << "x.mp3" << QStringList{"x.mp3", "x_2.mp3"} << "x_1.mp3";
    }
    void uniqueSavePath() {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        // Each row gets its own empty temporary folder holding only the taken names.
        QTemporaryDir dir;
        for (const QString& file : taken) {
            writeFile(dir.filePath(file), "x");
        }
        QCOMPARE(GalleryToolFlow::uniqueSavePath(dir.path(), name), dir.filePath(expected));
    }

    // Extensions match in any case, as a.MOV shows; an unknown extension, or a bare name with no
    // dot such as "mp4", gives an empty type.
    void mimeTypes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("mime");
        const char* rows[][2] = {{"a.mp4", "video/mp4"},
                                 {"a.MOV", "video/quicktime"},
                                 {"a.mkv", "video/x-matroska"},
                                 {"a.webm", "video/webm"},
                                 {"a.avi", "video/x-msvideo"},
                                 {"a.flv", "video/x-flv"},
                                 {"a.3gp", "video/3gpp"},
                                 {"a.mp3", "audio/mpeg"},
                                 {"a.wav", "audio/wav"},
                                 {"a.m4a", "audio/mp4"},
                                 {"a.aac", "audio/aac"},
                                 {"a.ogg", "audio/ogg"},
                                 {"a.flac", "audio/flac"},
                                 {"a.txt", ""},
                                 {"mp4", ""}};
        for (const auto& row : rows) {
            QTest::newRow(row[0]) << row[0] << row[1];
        }
    }
    void mimeTypes() {
        QFETCH(QString, path);
        QFETCH(QString, mime);
        QCOMPARE(GalleryToolFlow::mimeTypeForPath(path), mime);
    }

    // Zero and negative sizes show "--", and sizes up to 1023 show in bytes; larger sizes use KB,
    // MB or GB by powers of 1024 with one decimal. The unit changes only at the next power, so
    // 1048575 bytes reads "1024.0 KB". 12.3 × 1048576 truncates to 12897484 bytes, which shows as
    // "12.3 MB".
    void sizeText_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "--";
        QTest::newRow("negative") << qint64(-5) << "--";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
        QTest::newRow("12.3 MB") << qint64(12.3 * 1048576) << "12.3 MB";
        QTest::newRow("1 GB") << qint64(1073741824) << "1.0 GB";
    }
    void sizeText() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(GalleryToolFlow::formatHistoryFileSize(bytes), text);
    }

    // Convert, compress and trim offer video, audio and history; remove audio and watermark offer
    // only video and history. The test does not read the title column.
    void sourceOptions_data() {
        QTest::addColumn<GalleryEditorTool>("tool");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("title");
        QTest::newRow("convert") << GalleryEditorTool::convertFormat << 3 << "";
        QTest::newRow("compress") << GalleryEditorTool::compress << 3 << "";
        QTest::newRow("trim") << GalleryEditorTool::trim << 3 << "";
        QTest::newRow("remove audio") << GalleryEditorTool::removeAudio << 2 << "";
        QTest::newRow("watermark") << GalleryEditorTool::watermark << 2 << "";
    }
    void sourceOptions() {
        QFETCH(GalleryEditorTool, tool);
        QFETCH(int, count);
        const QList<GalleryMediaPickOption> options = GalleryMediaSourceSheet::optionsFor(tool);
        QCOMPARE(options.size(), count);
        QCOMPARE(options.first(), GalleryMediaPickOption::video);
        QCOMPARE(options.last(), GalleryMediaPickOption::history);
        QCOMPARE(options.contains(GalleryMediaPickOption::audio), count == 3);
        // A sheet built for the tool must show exactly one card per option.
        GalleryMediaSourceSheet sheet(tool, m_window->host->page());
        QCOMPARE(sheet.optionCards().size(), count);
    }

    // The picker offers completed records of the asked kind, newest first, from a real database.
    void historyPickerFilter() {
        const QString dir = m_env->root() + "/media/";
        auto& repository = DownloadHistoryRepository::instance();
        // The records cover each case the filter must tell apart: completed media of both kinds,
        // three unfinished statuses and a completed non-media file; the ids set their age.
        const QList<DownloadHistoryModel> records = {
            record("1700000001000", dir + "old.mp4", DownloadStatus::completed, 1024, "Old video"),
            record("1700000002000", dir + "song.MP3", DownloadStatus::completed, 0, "  "),
            record("1700000003000", dir + "running.mp4", DownloadStatus::downloading),
            record("1700000004000", dir + "failed.mkv", DownloadStatus::failed),
            record("1700000005000", dir + "cancelled.webm", DownloadStatus::canceled),
            record("1700000006000", dir + "notes.txt", DownloadStatus::completed),
            record("1700000007000", dir + "new.mkv", DownloadStatus::completed, 12 * 1048576 + 314573, "New"),
        };
        for (const DownloadHistoryModel& r : records) {
            // Inserted through the real repository and read back by the cubit, so the filter sees
            // what the database returns.
            TestTasks::waitFor(repository.insert(r));
        }
        TestTasks::waitFor(m_cubit->loadDownloads(true));
        auto ids = [](const QList<DownloadHistoryModel>& list) {
            QStringList out;
            for (const auto& r : list) {
                out << r.id;
            }
            return out;
        };
        // Without a kind, only the three completed media records remain, newest first by creation
        // time. The .txt record and the downloading, failed and cancelled records are dropped,
        // while the upper-case .MP3 still counts.
        const auto all = GalleryToolFlow::historyMediaItems(m_cubit->state().downloads, std::nullopt);
        QCOMPARE(ids(all), (QStringList{"1700000007000", "1700000002000", "1700000001000"}));
        const auto videos =
            GalleryToolFlow::historyMediaItems(m_cubit->state().downloads, GalleryMediaKind::video);
        // The video filter drops song.MP3 and keeps the same order.
        QCOMPARE(ids(videos), (QStringList{"1700000007000", "1700000001000"}));

        GalleryHistoryPickerSheet sheet(all, false, m_window->host->page());
        // Each row shows the title, or the file name when the title is blank, over the upper-case
        // extension and the size text: 12 × 1048576 + 314573 = 12897485 bytes gives 12.3 MB, and 0
        // gives "--".
        QCOMPARE(sheet.rowTexts(),
                 (QStringList{"New\nMKV • 12.3 MB", "song.MP3\nMP3 • --", "Old video\nMP4 • 1.0 KB"}));
        // An empty list with the second flag set shows the empty state.
        GalleryHistoryPickerSheet empty({}, true, m_window->host->page());
        QVERIFY(empty.isEmptyShown());

        // A completed record whose file is gone is offered, and refused when chosen.
        QVERIFY(!m_flow->validateHistoryMediaSelection({dir + "old.mp4", GalleryMediaKind::video}));
        QCOMPARE(m_window->snackText(), "History file is unavailable.");
        writeFile(dir + "old.mp4", "video");
        // Once the file exists, the same selection passes.
        QVERIFY(m_flow->validateHistoryMediaSelection({dir + "old.mp4", GalleryMediaKind::video}));
    }

    // The history source reads the history quietly first. When that read fails, the flow says
    // so instead of offering an empty picker, and nothing counts as loaded: the next try (or
    // the history's next show) reads again.
    void failedHistoryReadIsSaid() {
        // Wraps a real SQLite repository, so reads reach the database except the one the test
        // scripts to fail.
        auto repository = std::make_shared<ScriptedDownloadRepository>(
            std::make_shared<SqliteDownloadHistoryRepository>(DatabaseHelper::instance()));
        DownloadHistoryRepository::setInstance(repository);
        // Puts the default repository back on every exit from this test, including a failed check
        // that returns early.
        const auto restore = qScopeGuard([] { DownloadHistoryRepository::setInstance(nullptr); });
        repository->failNextRead();
        // Each try opens the trim tool's source sheet and takes its last card, which sourceOptions
        // pins as history.
        const auto chooseHistory = [this] {
            spawn(m_flow->handleGalleryToolSelected(GalleryEditorTool::trim));
            GalleryMediaSourceSheet* source = nullptr;
            QTRY_VERIFY((source = m_window->top<GalleryMediaSourceSheet>()));
            UiTestKit::click(source->optionCards().last());
        };
        chooseHistory();
        QTRY_COMPARE(m_window->snackText(), QStringLiteral("Download history could not be read"));
        // One read was made and it failed: no picker appears, and the cubit stays unloaded, so the
        // next try loads again.
        QCOMPARE(repository->reads(), 1);
        QVERIFY(!m_window->top<GalleryHistoryPickerSheet>());
        QVERIFY(!m_cubit->hasLoaded());
        QVERIFY(m_cubit->needsFirstLoad());

        // The old snack is hidden so that the second try starts with a clear bar.
        m_window->host->hideCurrentSnackBar();
        chooseHistory();
        QTRY_VERIFY(m_window->top<GalleryHistoryPickerSheet>());
        // The second read succeeds, so the cubit now counts as loaded and the picker opens.
        QCOMPARE(repository->reads(), 2);
        QVERIFY(m_cubit->hasLoaded());
        QVERIFY(!m_cubit->needsFirstLoad());
        m_window->host->close(m_window->host->topRoute());
    }

    // A whole run with fakes: file dialog -> compress sheet -> result dialog -> share -> save.
    void runSavesUniqueCopyAndShares() {
        const QString input = m_env->root() + "/in/clip.mp4";
        // Larger than the compressed bytes: a compression that gains nothing is refused.
        writeFile(input, "the input clip, larger than its compressed copy");
        // A file already named compressed_1.mp4 sits in the save folder; the final count of two
        // files shows the save added exactly one file beside it.
        writeFile(m_folder + "/compressed_1.mp4", "unrelated");
        m_picker->answer = input;
        spawn(m_flow->handleGalleryToolSelected(GalleryEditorTool::compress));
        GalleryMediaSourceSheet* source = nullptr;
        QTRY_VERIFY((source = m_window->top<GalleryMediaSourceSheet>()));
        QCOMPARE(source->titleText(), "Choose media to compress");
        // The first card is video, so the picker is asked for the video extensions checked below.
        UiTestKit::click(source->optionCards().first());
        GalleryMediaActionSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = m_window->top<GalleryMediaActionSheet>()));
        QCOMPARE(m_picker->asked.first(), (QStringList{"mp4", "avi", "mov", "flv", "3gp", "webm", "mkv"}));
        // The fake run writes these 16 bytes as the compressed output, fewer than the 47 bytes of
        // the input.
        m_runner.enqueue({.outputBytes = QByteArray("compressed bytes")});
        UiTestKit::click(sheet->actionButton());
        GalleryExportResultDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = m_window->top<GalleryExportResultDialog>()));
        QCOMPARE(dialog->titleText(), "Export Ready");

        UiTestKit::click(dialog->shareButton());
        // Sharing runs asynchronously; QTRY waits until the fake has recorded the request.
        QTRY_COMPARE(m_share.requests.size(), 1);
        QCOMPARE(m_share.requests.first().mimeType, "video/mp4");
        QCOMPARE(m_share.requests.first().subject, "VaneKit export");
        // The shared file is the flow's output in its temporary place, and its file name decides
        // the saved copy's name.
        const QString output = m_share.requests.first().files.first();
        QCOMPARE(m_window->top<GalleryExportResultDialog>(), dialog);

        m_window->host->hideCurrentSnackBar();  // the sheet's own message
        UiTestKit::click(dialog->saveButton());
        QTRY_VERIFY(!m_window->top<GalleryExportResultDialog>());
        // The copy keeps the output's file name inside m_folder.
        const QString saved = m_folder + "/" + QFileInfo(output).fileName();
        QVERIFY(QFileInfo::exists(saved));
        QVERIFY(QFileInfo::exists(output));  // shared: it stays for the application it went to
        QTRY_COMPARE(m_window->snackText(), "Saved to: " + saved);
        QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no half file left
    }

    // A result lives in the temporary folder only while its dialog is open: saved or not, it
    // goes when the dialog closes.
    void resultGoesWhenItsDialogCloses() {
        // Two runs, one saved and one closed; in both, the temporary file must disappear once the
        // dialog is gone.
        const QString saved = m_env->root() + "/tmp/compressed_7.mp4";
        writeFile(saved, "bytes");
        spawn(m_flow->showGalleryToolResultActions(saved));
        GalleryExportResultDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = m_window->top<GalleryExportResultDialog>()));
        UiTestKit::click(dialog->saveButton());
        QTRY_VERIFY(!m_window->top<GalleryExportResultDialog>());
        QTRY_VERIFY(!QFileInfo::exists(saved));
        QVERIFY(QFileInfo::exists(m_folder + "/compressed_7.mp4"));

        const QString dropped = m_env->root() + "/tmp/compressed_8.mp4";
        writeFile(dropped, "bytes");
        spawn(m_flow->showGalleryToolResultActions(dropped));
        QTRY_VERIFY((dialog = m_window->top<GalleryExportResultDialog>()));
        UiTestKit::click(dialog->closeButton());
        QTRY_VERIFY(!m_window->top<GalleryExportResultDialog>());
        QTRY_VERIFY(!QFileInfo::exists(dropped));
    }

    void allShowsToolsTab() {
        // The All tool opens no sheet: the flow calls its show-all callback once and returns.
        TestTasks::waitFor(m_flow->handleGalleryToolSelected(GalleryEditorTool::all));
        QCOMPARE(m_showAll, 1);
        QVERIFY(!m_window->topContent());
    }

    void emptyOutputShowsIncomplete() {
        const QString empty = m_env->root() + "/empty.mp4";
        writeFile(empty, "");
        // A zero-byte output is refused before any dialog opens, and a missing output (nullopt)
        // opens no dialog either.
        TestTasks::waitFor(m_flow->showGalleryToolResultActions(empty));
        QCOMPARE(m_window->snackText(), "Export failed: output file is incomplete.");
        QVERIFY(!m_window->top<GalleryExportResultDialog>());
        TestTasks::waitFor(m_flow->showGalleryToolResultActions(std::nullopt));
        QVERIFY(!m_window->top<GalleryExportResultDialog>());
    }

    // A failed copy reports in red and returns the dialog to idle; no half file is left.
    void failedSaveReturnsToIdle() {
        const QString output = m_env->root() + "/tmp/compressed_5.mp4";
        writeFile(output, "bytes");
        // A plain file named blocker makes blocker/Klipvane impossible to create, so the copy
        // fails.
        writeFile(m_env->root() + "/blocker", "a file where the folder should be");
        m_folder = m_env->root() + "/blocker/Klipvane";
        spawn(m_flow->showGalleryToolResultActions(output));
        GalleryExportResultDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = m_window->top<GalleryExportResultDialog>()));
        UiTestKit::click(dialog->saveButton());
        QTRY_VERIFY(m_window->snackText().startsWith("Error exporting media: "));
        QCOMPARE(m_window->snackColor(), QColor(0xFFFF6B6B));
        QTRY_VERIFY(!dialog->isSaving());
        QCOMPARE(m_window->top<GalleryExportResultDialog>(), dialog);
        // Back to idle: both buttons take actions again, and the title is the ready one.
        QVERIFY(dialog->closeButton()->isActionEnabled());
        QVERIFY(dialog->saveButton()->isActionEnabled());
        QCOMPARE(dialog->titleText(), "Export Ready");

        // The output gone before the copy: reported the same way, nothing left in the folder.
        m_folder = m_env->root() + "/Documents/Klipvane";
        // The output is removed after the folder is set right again, so this failure comes only
        // from the missing output.
        QVERIFY(QFile::remove(output));
        m_window->host->hideCurrentSnackBar();
        // Waits for the bar to empty, so the next check sees the new error and not the old one.
        QTRY_COMPARE(m_window->snackText(), QString());
        UiTestKit::click(dialog->saveButton());
        QTRY_VERIFY(m_window->snackText().startsWith("Error exporting media: "));
        QTRY_VERIFY(!dialog->isSaving());
        QCOMPARE(m_window->top<GalleryExportResultDialog>(), dialog);
        // QDir also lists nothing for a folder that does not exist, so this holds whether or not
        // the folder was made.
        QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        // Written back, so the refused-permission case below still has an output to save.
        writeFile(output, "bytes");

        // A refused permission also leaves the dialog idle.
        m_allowed = false;
        UiTestKit::click(dialog->saveButton());
        QTRY_VERIFY(!dialog->isSaving());
        QCOMPARE(m_window->top<GalleryExportResultDialog>(), dialog);
        // A folder that was never made counts as empty: nothing was written.
        QVERIFY(!QDir(m_folder).exists() || QDir(m_folder).isEmpty());
        UiTestKit::click(dialog->closeButton());
        QTRY_VERIFY(!m_window->top<GalleryExportResultDialog>());
        // Closing removes the output, as in resultGoesWhenItsDialogCloses.
        QTRY_VERIFY(!QFileInfo::exists(output));
    }

    // The download folder cannot be made: reported in red as a failed copy is, and the dialog
    // goes back to idle.
    void unmakeableDownloadFolderIsReported_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("a file in its place") << false;
        QTest::newRow("no permission") << true;
    }
    void unmakeableDownloadFolderIsReported() {
        QFETCH(bool, readOnly);
        // The app's download folder is made under Documents in HOME, so blocking Documents blocks
        // it.
        const QString documents = QDir::homePath() + "/Documents";
        if (readOnly) {
            // The superuser ignores folder permissions, so the read-only row could not fail there.
            if (::geteuid() == 0) {
                QSKIP("folder permissions do not bind the superuser");
            }
            QVERIFY(QDir().mkpath(documents));
            // The owner may list and enter the folder but not write in it, so no folder can be
            // made inside.
            QVERIFY(QFile::setPermissions(documents, QFile::ReadOwner | QFile::ExeOwner));
        } else {
            writeFile(documents, "a file where the folder should be");
        }
        m_useDocumentsFolder = true;
        const QString output = m_env->root() + "/tmp/compressed_6.mp4";
        writeFile(output, "bytes");
        spawn(m_flow->showGalleryToolResultActions(output));
        GalleryExportResultDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = m_window->top<GalleryExportResultDialog>()));
        UiTestKit::click(dialog->saveButton());
        QTRY_VERIFY(m_window->snackText().startsWith("Error exporting media: "));
        // The message must name the Documents path that could not be made.
        QVERIFY2(m_window->snackText().contains(documents), qPrintable(m_window->snackText()));
        QCOMPARE(m_window->snackColor(), QColor(0xFFFF6B6B));
        QTRY_VERIFY(!dialog->isSaving());
        QCOMPARE(m_window->top<GalleryExportResultDialog>(), dialog);
        QVERIFY(dialog->saveButton()->isActionEnabled());
        // A failed save leaves the output in place for another try.
        QVERIFY(QFileInfo::exists(output));
        if (readOnly) {
            // Write permission is given back at the end of the row.
            QFile::setPermissions(documents, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    // A share that cannot run is reported in red; a dismissed choice says nothing.
    void shareFailuresAreReported_data() {
        // Kept as an int column because ShareResult::Status is not declared as a metatype here. An
        // unavailable target names the shared file, compressed_7.mp4; a set failure text reaches
        // the snack after "Exception: " even when the status is success.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("snack");
        QTest::newRow("the target failed")
            << int(ShareResult::Status::unavailable) << QString()
            << "Error exporting media: Exception: Could not share compressed_7.mp4";
        QTest::newRow("the share sheet failed") << int(ShareResult::Status::success) << "No share sheet"
                                                << "Error exporting media: Exception: No share sheet";
        QTest::newRow("dismissed") << int(ShareResult::Status::dismissed) << QString() << QString();
        QTest::newRow("shared") << int(ShareResult::Status::success) << QString() << QString();
    }
    void shareFailuresAreReported() {
        QFETCH(int, status);
        QFETCH(QString, failure);
        QFETCH(QString, snack);
        // The answer carries no share target; only the status varies between rows.
        m_share.result = {ShareResult::Status(status), std::nullopt};
        if (!failure.isEmpty()) {
            m_share.failure = failure;
        }
        const QString output = m_env->root() + "/tmp/compressed_7.mp4";
        writeFile(output, "bytes");
        spawn(m_flow->showGalleryToolResultActions(output));
        GalleryExportResultDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = m_window->top<GalleryExportResultDialog>()));
        UiTestKit::click(dialog->shareButton());
        QTRY_COMPARE(m_share.requests.size(), 1);
        if (snack.isEmpty()) {
            // A missing snack cannot be waited for, so a short fixed wait gives any late message
            // time to appear before the bar is checked empty.
            QTest::qWait(50);
            QCOMPARE(m_window->snackText(), QString());
        } else {
            QTRY_COMPARE(m_window->snackText(), snack);
            QCOMPARE(m_window->snackColor(), QColor(0xFFFF6B6B));
        }
        // The dialog stays, ready for Save or another try.
        QCOMPARE(m_window->top<GalleryExportResultDialog>(), dialog);
        QVERIFY(dialog->shareButton()->isActionEnabled());
    }

    // The streams, read by this machine's ffmpeg, decide the kind over the name: an Opus-only
    // .webm picked as a video is handled as audio, and a tool that needs a picture says
    // plainly that it has none; a cover picture makes no video of an MP3.
    void kindFollowsTheStreams_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<GalleryMediaKind>("picked");
        QTest::addColumn<GalleryEditorTool>("tool");
        QTest::addColumn<int>("settled");  // -1: refused
        // Kinds are stored as ints, so they can share the settled column with -1.
        const int video = int(GalleryMediaKind::video);
        const int audio = int(GalleryMediaKind::audio);
        QTest::newRow("webm sound, convert")
            << "voice.webm" << GalleryMediaKind::video << GalleryEditorTool::convertFormat << audio;
        QTest::newRow("webm sound, compress")
            << "voice.webm" << GalleryMediaKind::video << GalleryEditorTool::compress << audio;
        QTest::newRow("webm sound, trim")
            << "voice.webm" << GalleryMediaKind::video << GalleryEditorTool::trim << audio;
        QTest::newRow("webm sound, remove audio")
            << "voice.webm" << GalleryMediaKind::video << GalleryEditorTool::removeAudio << -1;
        QTest::newRow("webm sound, watermark")
            << "voice.webm" << GalleryMediaKind::video << GalleryEditorTool::watermark << -1;
        QTest::newRow("mp3 with cover")
            << "cover.mp3" << GalleryMediaKind::audio << GalleryEditorTool::convertFormat << audio;
        QTest::newRow("mp4 without sound")
            << "silent.mp4" << GalleryMediaKind::video << GalleryEditorTool::removeAudio << video;
    }
    void kindFollowsTheStreams() {
        QFETCH(QString, file);
        QFETCH(GalleryMediaKind, picked);
        QFETCH(GalleryEditorTool, tool);
        QFETCH(int, settled);
        const QString path = m_env->root() + "/" + file;
        const QString sine = "sine=frequency=440:duration=1";
        // One second of sine tone encoded with libopus gives voice.webm an audio stream and no
        // video stream.
        if (file == "voice.webm") {
            QVERIFY(MediaFixtures::run(
                "ffmpeg", {"-y", "-v", "error", "-f", "lavfi", "-i", sine, "-c:a", "libopus", path}));
        } else if (file == "cover.mp3") {
            // A 32 by 32 PNG is added as a picture stream marked attached_pic, yet the flow must
            // still treat cover.mp3 as audio.
            const QString cover = MediaFixtures::makeImage(m_env->root() + "/cover.png", 32, 32);
            QVERIFY(MediaFixtures::run(
                "ffmpeg", {"-y",           "-v",   "error",      "-f",   "lavfi", "-i",
                           sine,           "-i",   cover,        "-map", "0:a",   "-map",
                           "1:v",          "-c:a", "libmp3lame", "-c:v", "png",   "-disposition:v",
                           "attached_pic", path}));
        } else {
            // Every other row uses the fixture's 1 s, 160 by 120 video, the file the row name
            // calls silent.
            QVERIFY(!MediaFixtures::makeVideo(path, 1.0, 160, 120, false).isEmpty());
        }
        // Only this flow gets the real FFmpeg session in place of the fake runner, so its probe
        // reads the file's actual streams.
        FFmpegSessionManager ffmpeg;
        GalleryToolServices real = services();
        real.runner = &ffmpeg;
        auto* flow = new GalleryToolFlow(m_window->host->page(), real, m_cubit.get(), [] {});
        const std::optional<GalleryMediaSelection> selection =
            TestTasks::waitFor(flow->settleMediaKind(tool, GalleryMediaSelection{path, picked}));
        // A refused row returns no selection and says why; an accepted row keeps the path and
        // reports the kind the streams decided.
        if (settled < 0) {
            QVERIFY(!selection);
            QCOMPARE(m_window->snackText(), "This file holds only audio, so it cannot be edited as a video.");
        } else {
            QVERIFY(selection);
            QCOMPARE(selection->path, path);
            QCOMPARE(int(selection->kind), settled);
        }
        // Made with new for this row alone, so it is deleted here.
        delete flow;
    }

    void unsupportedPickedFile() {
        // A .txt file is refused even for an audio pick, while an upper-case .MP4 passes for video
        // and comes back unchanged.
        m_picker->answer = m_env->root() + "/song.txt";
        const std::optional<QString> path =
            TestTasks::waitFor(m_flow->pickGalleryMedia(GalleryMediaKind::audio));
        QVERIFY(!path);
        QCOMPARE(m_window->snackText(), "Unsupported media format.");
        m_picker->answer = QString("/x/CLIP.MP4");
        QCOMPARE(TestTasks::waitFor(m_flow->pickGalleryMedia(GalleryMediaKind::video)),
                 std::optional<QString>("/x/CLIP.MP4"));
    }

    // The source sheet, the history picker and the result dialog work from the keyboard.
    void keyboard() {
        // Key events reach the focused widget only once its window is active.
        QApplication::setActiveWindow(m_window->window.get());
        // Source sheet: Tab reaches each option, Enter takes it; Escape closes the sheet.
        spawn(m_flow->handleGalleryToolSelected(GalleryEditorTool::convertFormat));
        QTRY_VERIFY(m_window->top<GalleryMediaSourceSheet>());
        // gallerySource_1 is the second card, audio for convert, so the picker is asked for audio
        // extensions.
        QVERIFY(tabTo("gallerySource_1"));
        key(Qt::Key_Return);
        QTRY_COMPARE(m_picker->asked.size(), 1);
        QCOMPARE(m_picker->asked.first(), (QStringList{"mp3", "wav", "m4a", "aac", "ogg", "flac"}));
        // The picker's answer is empty, so the flow ends and no sheet is left open.
        QTRY_VERIFY(!m_window->topContent());
        spawn(m_flow->handleGalleryToolSelected(GalleryEditorTool::removeAudio));
        QTRY_VERIFY(m_window->top<GalleryMediaSourceSheet>());
        QVERIFY(tabTo("gallerySource_0"));
        // Escape closes the source sheet before any picker call, so the count stays at one.
        key(Qt::Key_Escape);
        QTRY_VERIFY(!m_window->topContent());
        QCOMPARE(m_picker->asked.size(), 1);

        // History picker: Space on the second row answers it.
        const QList<DownloadHistoryModel> items = {
            record("2", "/m/b.mp4", DownloadStatus::completed, 10, "B"),
            record("1", "/m/a.mp3", DownloadStatus::completed, 10, "A")};
        // Opened straight on the host, so the route's result, the chosen row index, can be
        // awaited.
        QCoro::Task<std::optional<QVariant>> picking = m_window->host->open(
            RouteOptions::sidePanel(),
            [items](QWidget* parent) { return new GalleryHistoryPickerSheet(items, false, parent); });
        QTRY_VERIFY(m_window->top<GalleryHistoryPickerSheet>());
        // galleryHistoryRow_1 is the second row, record "1", and the route answers with its index,
        // 1.
        QVERIFY(tabTo("galleryHistoryRow_1"));
        key(Qt::Key_Space);
        const std::optional<QVariant> row = TestTasks::waitFor(std::move(picking));
        QVERIFY(row);
        QCOMPARE(row->toInt(), 1);

        // Result dialog: Tab goes round its three buttons; Space shares and keeps it open.
        const QString output = m_env->root() + "/tmp/converted_1.mkv";
        writeFile(output, "bytes");
        spawn(m_flow->showGalleryToolResultActions(output));
        GalleryExportResultDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = m_window->top<GalleryExportResultDialog>()));
        QVERIFY(tabTo("galleryResultSave"));
        QStringList visited;
        // Three Tabs from Save walk Share, Close and back to Save, so the focus chain loops over
        // the three buttons.
        for (int i = 0; i < 3; ++i) {
            key(Qt::Key_Tab);
            visited << focusedName();
        }
        QCOMPARE(visited, (QStringList{"galleryResultShare", "galleryResultClose", "galleryResultSave"}));
        QVERIFY(tabTo("galleryResultShare"));
        key(Qt::Key_Space);
        QTRY_COMPARE(m_share.requests.size(), 1);
        // The .mkv output is shared as video/x-matroska, as mimeTypes pins.
        QCOMPARE(m_share.requests.first().mimeType, "video/x-matroska");
        QCOMPARE(m_window->top<GalleryExportResultDialog>(), dialog);

        // While saving, no key closes it or starts anything.
        m_holdSave = true;
        // The permission callback holds the save, so the dialog stays in its saving state until
        // m_releaseSave opens.
        QVERIFY(tabTo("galleryResultSave"));
        key(Qt::Key_Return);
        QTRY_VERIFY(dialog->isSaving());
        // Each key follows a Tab, so the focus moves between keys and each one is tried on a
        // different button; none may close the dialog or start a share.
        for (int k : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Space}) {
            key(Qt::Key_Tab);
            key(k);
        }
        QCOMPARE(m_window->top<GalleryExportResultDialog>(), dialog);
        QCOMPARE(m_share.requests.size(), 1);
        QVERIFY(dialog->isSaving());
        // A refused save gives the focus back to Save, where Enter tries again.
        m_allowed = false;
        // The permission is refused before the release, and the callback reads m_allowed only
        // after the hold ends.
        m_releaseSave.openSoon();
        QTRY_VERIFY(!dialog->isSaving());
        QCOMPARE(focusedName(), "galleryResultSave");
        m_allowed = true;
        m_holdSave = false;
        // The focus is still on Save, so Enter now saves, the dialog closes and the copy lands in
        // m_folder.
        key(Qt::Key_Return);
        QTRY_VERIFY(!m_window->top<GalleryExportResultDialog>());
        QVERIFY(QFileInfo::exists(m_folder + "/converted_1.mkv"));

        // Escape does not close an idle result dialog either (a barrier click does not); Close
        // takes Enter.
        spawn(m_flow->showGalleryToolResultActions(output));
        // The same output path opens another dialog.
        QTRY_VERIFY((dialog = m_window->top<GalleryExportResultDialog>()));
        QVERIFY(tabTo("galleryResultClose"));
        // Escape leaves the dialog open even with Close focused; Return then closes it.
        key(Qt::Key_Escape);
        QCOMPARE(m_window->top<GalleryExportResultDialog>(), dialog);
        key(Qt::Key_Return);
        QTRY_VERIFY(!m_window->topContent());
    }

    // One row for each width in light and in dark, as ViewRows provides them.
    void render_data() { ViewRows::addWidthThemeRows(); }
    void render() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        m_window = ViewHarness::shown(QSize(width, 640), dark);
        // A new flow is built here because init's flow was made on the window that the line above
        // replaced.
        m_flow = new GalleryToolFlow(m_window->host->page(), services(), m_cubit.get(), [] {});
        const QString suffix = QString("-%1-%2.png").arg(width).arg(dark ? "dark" : "light");
        spawn(m_flow->handleGalleryToolSelected(GalleryEditorTool::trim));
        QTRY_VERIFY(m_window->top<GalleryMediaSourceSheet>());
        m_window->shot("gallery-source" + suffix);
        OverlayHost::pop(m_window->topContent());
        QTRY_VERIFY(!m_window->topContent());
        // A title too long for one line, and a record with an empty title and zero size, show how
        // rows wrap and what they fall back to.
        const QList<DownloadHistoryModel> items = {
            record("1", "/m/a very long title of a download that will not fit.mp4", DownloadStatus::completed,
                   5000000,
                   "A very long title of a download that goes on and on and will not fit on one line"),
            record("2", "/m/song.m4a", DownloadStatus::completed, 0, "")};
        m_window->host->push(RouteOptions::sidePanel(), [items](QWidget* parent) {
            return new GalleryHistoryPickerSheet(items, false, parent);
        });
        m_window->shot("gallery-history-picker" + suffix);
        OverlayHost::pop(m_window->topContent());
        QTRY_VERIFY(!m_window->topContent());
        m_window->host->push(RouteOptions::sidePanel(),
                             [](QWidget* parent) { return new GalleryHistoryPickerSheet({}, true, parent); });
        m_window->shot("gallery-history-empty" + suffix);
        OverlayHost::pop(m_window->topContent());
        const QString output = m_env->root() + "/compressed_1765000000000.mp4";
        writeFile(output, "bytes");
        spawn(m_flow->showGalleryToolResultActions(output));
        QTRY_VERIFY(m_window->top<GalleryExportResultDialog>());
        m_window->shot("gallery-result" + suffix);
        // Holding the save keeps the saving state on screen for the shot.
        m_holdSave = true;
        GalleryExportResultDialog* dialog = m_window->top<GalleryExportResultDialog>();
        UiTestKit::click(dialog->saveButton());
        QTRY_VERIFY(dialog->isSaving());
        m_window->shot("gallery-result-saving" + suffix);
        // The card grew with its progress line: nothing in it is squeezed.
        QVERIFY(dialog->height() >= dialog->layout()->totalHeightForWidth(dialog->width()));
        // Released with permission still granted, the save completes and the dialog closes,
        // leaving nothing on top.
        m_releaseSave.openSoon();
        QTRY_VERIFY(!m_window->topContent());
    }
};

QTEST_MAIN(TestGalleryToolFlow)
#include "tst_tool_flow.moc"
