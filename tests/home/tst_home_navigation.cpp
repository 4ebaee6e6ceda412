/*
 * Exercises HomeNavigation, which decides which home tab is shown and how the desktop editor opens
 * and closes. Before every test, init() builds a fresh navigation over a file system and an update
 * callback. The callback logs each call in m_updates and, depending on m_failUpdate and
 * m_recordGone, throws or reports that the record is missing. FakeEditor stands in for an editor
 * by registering a back handler, so a navigation request made while it is open either closes it or
 * is only counted. Close tests write real files in a temporary directory to check which file
 * survives, and one test hands in a RecordingFileSystem to check the order of disk steps.
 */
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

#include "features/home/presentation/pages/home_navigation.h"
#include "platform/core/app_exception.h"
#include "support/history_world.h"
#include "support/log_capture.h"
#include "support/recording_file_system.h"
#include "support/wait_for_task.h"

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// Builds a folder named "Folder " followed by the id, stamped with the current time and 0 as its
// last field. The tests only compare its id.
DownloadFolderModel folder(const QString& id) {
    return DownloadFolderModel{id, QStringLiteral("Folder ") + id, QDateTime::currentDateTime(), 0};
}

// A completed MP4 record with only its id and save path set. The extension of the save path is
// what decides whether the editor opens (see onlyMediaRecordsOpenTheEditor).
DownloadHistoryModel record(const QString& id, const QString& savePath) {
    DownloadHistoryModel r;
    r.id = id;
    r.savePath = savePath;
    r.format = QStringLiteral("MP4");
    r.status = DownloadStatus::completed;
    return r;
}

// One call of the update callback, as the navigation made it: the output path, the format derived
// from that path, whether the old file still existed at the moment of the call, and the output's
// duration.
struct UpdateCall {
    QString id, path, format;
    bool oldFileExisted = false;
    qint64 durationMs = 0;
};

// An editor whose back handler either closes at once (idle) or only counts the request
// (an export runs and the stop dialog is up, or the user keeps exporting).
struct FakeEditor {
    // Set by aggregate initialisation, as FakeEditor{nav} or FakeEditor{nav, false}. It must point
    // at the navigation before open() is called.
    HomeNavigation* navigation = nullptr;
    // When true, back() closes the editor with no result. When false, back() only counts the
    // request and the editor stays open.
    bool idle = true;
    // Counts how often the navigation asked this editor to go back. The latest-request test
    // expects one per navigation request.
    int backRequests = 0;

    // The lambda captures this, so the FakeEditor must outlive any call of the handler. In these
    // tests it lives on the test's stack until the test ends.
    void open() {
        navigation->registerEditorBackHandler([this]() -> QCoro::Task<> { return back(this); });
    }
    // A static coroutine that takes the editor as a parameter, because parameters are copied into
    // the coroutine frame. The captures of a coroutine lambda are not kept alive across a
    // suspension.
    static QCoro::Task<> back(FakeEditor* editor) {
        ++editor->backRequests;
        if (editor->idle) {
            // Closing with no output leaves the record untouched. The tests then expect the
            // handler to be unregistered and the editor's record cleared.
            HomeNavigation* nav = editor->navigation;
            co_await nav->handleDesktopEditorClose(std::nullopt);
        }
    }
};
}  // namespace

// The fields script the update callback and record its calls. The navigation under test is rebuilt
// for every test function by init().
class TstHomeNavigation : public QObject {
    Q_OBJECT
    QList<UpdateCall> m_updates;
    // When set, the update callback throws an AppException with this message after it has logged
    // the call.
    std::optional<QString> m_failUpdate;
    // When true, the update callback returns false, which tells the navigation that the record it
    // tried to update is gone.
    bool m_recordGone = false;
    // The path of the record's original file. update() checks whether it still exists at call
    // time, so tests can tell whether the record is updated before the old file is removed.
    QString m_oldFile;
    // The file system the navigation is handed (the real one unless a test records).
    std::shared_ptr<FileSystem> m_fileSystem;
    // Built from *m_fileSystem. A test that swaps the file system calls makeNavigation() again so
    // that the navigation uses the new one.
    std::unique_ptr<HomeNavigation> m_nav;

    // The callback receives the record id, the editor output and the format that the navigation
    // derived from the output path, and forwards them to update().
    std::unique_ptr<HomeNavigation> makeNavigation() {
        return std::make_unique<HomeNavigation>(
            *m_fileSystem, [this](QString id, EditorOutput output, QString format) {
                return update(this, std::move(id), std::move(output), std::move(format));
            });
    }
    // Logs the call first, so it is counted even when it then throws. It throws when m_failUpdate
    // is set, and otherwise yields true unless m_recordGone is set.
    static QCoro::Task<bool> update(TstHomeNavigation* test, QString id, EditorOutput output,
                                    QString format) {
        test->m_updates << UpdateCall{id, output.path, format, QFileInfo::exists(test->m_oldFile),
                                      output.durationMs};
        if (test->m_failUpdate) {
            throw AppException(*test->m_failUpdate);
        }
        co_return !test->m_recordGone;
    }

private Q_SLOTS:
    // Runs before every test function. It clears the callback's script and log, then rebuilds the
    // navigation over a new LocalFileSystem, so a RecordingFileSystem handed in by one test never
    // reaches the next.
    void init() {
        m_updates.clear();
        m_failUpdate.reset();
        m_recordGone = false;
        m_oldFile.clear();
        m_fileSystem = std::make_shared<LocalFileSystem>();
        m_nav = makeNavigation();
    }

    // Each value in tabs equals its own position, so content[t] and sidebar[t] are indexed by tab.
    // Tab 2 shows content page 0, and every other tab shows its own page. Tabs 0, 2 and 6
    // highlight sidebar entry 0, and tabs 1, 3, 4 and 5 highlight entry 1; for example, tab 4
    // gives content 4 and sidebar 1. Tab 9, outside the list, passes through sidebarIndexFor
    // unchanged.
    void derivedIndexes() {
        const int tabs[] = {0, 1, 2, 3, 4, 5, 6};
        const int content[] = {0, 1, 0, 3, 4, 5, 6};
        const int sidebar[] = {0, 1, 0, 1, 1, 1, 0};
        for (int t : tabs) {
            QCOMPARE(HomeNavigation::contentIndexFor(t), content[t]);
            QCOMPARE(HomeNavigation::sidebarIndexFor(t), sidebar[t]);
        }
        QCOMPARE(HomeNavigation::sidebarIndexFor(9), 9);
    }

    // The editor remembers the tab it was opened from as editorReturnTab. Going back through an
    // idle handler restores that tab and its folder f1, clears the editor's record and unregisters
    // the handler.
    void editorFromAFolderReturnsToThatFolder() {
        TestTasks::waitFor(
            m_nav->requestDesktopNavigation(HomeTab::folderDownloads, folder(QStringLiteral("f1"))));
        m_nav->openDesktopEditor(record(QStringLiteral("1"), QStringLiteral("/d/a.mp4")));
        QCOMPARE(m_nav->tab(), HomeTab::editor);
        QCOMPARE(m_nav->editorReturnTab(), HomeTab::folderDownloads);
        FakeEditor editor{m_nav.get()};
        editor.open();
        TestTasks::waitFor(m_nav->editorBack());
        QCOMPARE(m_nav->tab(), HomeTab::folderDownloads);
        QCOMPARE(m_nav->desktopFolder()->id, QStringLiteral("f1"));
        QVERIFY(!m_nav->desktopEditorDownload());
        QVERIFY(!m_nav->hasEditorBackHandler());
        QVERIFY(m_updates.isEmpty());  // closed without a result: the record is untouched
    }

    void editorFromHistoryReturnsToHistory() {
        TestTasks::waitFor(m_nav->requestDesktopNavigation(HomeTab::history));
        // The upper-case .M4A extension still counts as media, since the editor opens and records
        // its return tab.
        m_nav->openDesktopEditor(record(QStringLiteral("1"), QStringLiteral("/d/a.M4A")));
        QCOMPARE(m_nav->editorReturnTab(), HomeTab::history);
        // No handler registered: the back arrow closes directly.
        TestTasks::waitFor(m_nav->editorBack());
        QCOMPARE(m_nav->tab(), HomeTab::history);
    }

    // A sidebar request made while the editor is open goes through the idle handler, which closes
    // the editor. The navigation lands on the requested tab, not the return tab, and drops the
    // folder the editor was opened from.
    void sidebarHistoryFromAFolderEditorForgetsTheFolder() {
        TestTasks::waitFor(
            m_nav->requestDesktopNavigation(HomeTab::folderDownloads, folder(QStringLiteral("f1"))));
        m_nav->openDesktopEditor(record(QStringLiteral("1"), QStringLiteral("/d/a.mkv")));
        FakeEditor editor{m_nav.get()};
        editor.open();
        TestTasks::waitFor(m_nav->requestDesktopNavigation(HomeTab::history));
        QCOMPARE(m_nav->tab(), HomeTab::history);
        QVERIFY(!m_nav->desktopFolder());
    }

    // With a busy editor, each request only asks the editor to go back. The second request, to f2,
    // replaces the first as the pending target. When the editor later closes with an output, the
    // navigation goes to that pending target and clears it.
    void latestRequestWinsAndKeepExportingCancelsTheMove() {
        m_nav->openDesktopEditor(record(QStringLiteral("1"), QStringLiteral("/d/a.mp4")));
        FakeEditor editor{m_nav.get(), false};
        editor.open();
        TestTasks::waitFor(m_nav->requestDesktopNavigation(HomeTab::home));
        TestTasks::waitFor(
            m_nav->requestDesktopNavigation(HomeTab::folderDownloads, folder(QStringLiteral("f2"))));
        // The user keeps exporting: nothing moves, the target stays stored.
        QCOMPARE(editor.backRequests, 2);
        QCOMPARE(m_nav->tab(), HomeTab::editor);
        QCOMPARE(m_nav->pendingTab(), HomeTab::folderDownloads);
        QCOMPARE(m_nav->pendingFolder()->id, QStringLiteral("f2"));
        // The export ends and the editor closes with its result: the stored target counts.
        TestTasks::waitFor(m_nav->handleDesktopEditorClose(EditorOutput(QStringLiteral("/d/edited.mp4"))));
        QCOMPARE(m_nav->tab(), HomeTab::folderDownloads);
        QCOMPARE(m_nav->desktopFolder()->id, QStringLiteral("f2"));
        QVERIFY(!m_nav->pendingTab());
    }

    // A pending move to home, carried out when the editor closes, also clears the folder the
    // editor had been opened from.
    void pendingHomeClearsTheFolder() {
        TestTasks::waitFor(
            m_nav->requestDesktopNavigation(HomeTab::folderDownloads, folder(QStringLiteral("f1"))));
        m_nav->openDesktopEditor(record(QStringLiteral("1"), QStringLiteral("/d/a.mp4")));
        FakeEditor editor{m_nav.get(), false};
        editor.open();
        TestTasks::waitFor(m_nav->requestDesktopNavigation(HomeTab::home));
        TestTasks::waitFor(m_nav->handleDesktopEditorClose(std::nullopt));
        QCOMPARE(m_nav->tab(), HomeTab::home);
        QVERIFY(!m_nav->desktopFolder());
    }

    // A .txt record leaves both the tab and the editor's record unchanged. An upper-case .MKV
    // record opens the editor, so the extension check ignores case.
    void onlyMediaRecordsOpenTheEditor() {
        m_nav->openDesktopEditor(record(QStringLiteral("1"), QStringLiteral("/d/notes.txt")));
        QCOMPARE(m_nav->tab(), HomeTab::home);
        QVERIFY(!m_nav->desktopEditorDownload());
        m_nav->openDesktopEditor(record(QStringLiteral("2"), QStringLiteral("/d/CLIP.MKV")));
        QCOMPARE(m_nav->tab(), HomeTab::editor);
    }

    // The format is the upper-cased text after the last dot, except m4a, which maps to AAC;
    // "/d/a.b.mp3" gives MP3. With no dot, the whole path comes back upper-cased, so "/d/out"
    // gives "/D/OUT".
    void editedFormat_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("format");
        QTest::newRow("m4a stored as aac") << "/d/song.m4a"
                                           << "AAC";
        QTest::newRow("mp4") << "/d/edited_1.mp4"
                             << "MP4";
        QTest::newRow("upper-case extension") << "/d/a.Webm"
                                              << "WEBM";
        QTest::newRow("last dot") << "/d/a.b.mp3"
                                  << "MP3";
        QTest::newRow("no dot") << "/d/out"
                                << "/D/OUT";
    }
    void editedFormat() {
        QFETCH(QString, path);
        QFETCH(QString, format);
        QCOMPARE(HomeNavigation::editedFileFormat(path), format);
    }

    // Each row gives the output's name, whether the update throws, the format the update must
    // receive, whether original.mp3 must still exist, the tab after the close, and the two special
    // cases below.
    void closeWithPath_data() {
        QTest::addColumn<QString>("outputName");  // empty: the output is the old file itself
        QTest::addColumn<bool>("failUpdate");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("oldFileRemains");
        QTest::addColumn<int>("tabAfter");
        QTest::addColumn<bool>("sameFile");    // the output is the old file under another name
        QTest::addColumn<bool>("recordGone");  // the update finds no record
        QTest::newRow("new video file")
            << "edited_1.mp4" << false << "MP4" << false << int(HomeTab::history) << false << false;
        QTest::newRow("new audio file")
            << "song.m4a" << false << "AAC" << false << int(HomeTab::history) << false << false;
        // The output is original.mp3 itself, so the one file must stay, and its format is MP3.
        QTest::newRow("unchanged path")
            << "" << false << "MP3" << true << int(HomeTab::history) << false << false;
        // The update throws, so the error reaches the caller, the editor stays open and the old
        // file is kept.
        QTest::newRow("failing update")
            << "edited_2.mp4" << true << "MP4" << true << int(HomeTab::editor) << false << false;
        // A case-insensitive mount: "original.MP3" exported as MP3 is written to "original.mp3",
        // the same file under another spelling (a hard link stands in for it here).
        QTest::newRow("same file, other spelling")
            << "original.MP3" << false << "MP3" << true << int(HomeTab::history) << true << false;
        // The update returns false. The old file is kept, yet the editor still closes to history.
        QTest::newRow("record gone") << "edited_3.mp4" << false << "MP4" << true << int(HomeTab::history)
                                     << false << true;
    }
    // Writes original.mp3 and the output in a temporary directory, then opens the editor on record
    // 7 from history and closes it with a 5900 ms output. It checks the single update call, which
    // files remain, the tab, and whether the editor's record is kept.
    void closeWithPath() {
        QFETCH(QString, outputName);
        QFETCH(bool, failUpdate);
        QFETCH(QString, format);
        QFETCH(bool, oldFileRemains);
        QFETCH(int, tabAfter);
        QFETCH(bool, sameFile);
        QFETCH(bool, recordGone);
        QTemporaryDir dir;
        // update() reads this path to note whether the old file existed when the record was
        // updated.
        m_oldFile = dir.filePath(QStringLiteral("original.mp3"));
        QFile old(m_oldFile);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        const QString output = outputName.isEmpty() ? m_oldFile : dir.filePath(outputName);
        if (sameFile) {
            // A hard link gives one file two names. The navigation must treat them as the same
            // file and keep original.mp3, as the row expects.
            QVERIFY(::link(QFile::encodeName(m_oldFile).constData(), QFile::encodeName(output).constData()) ==
                    0);
        } else if (!outputName.isEmpty()) {
            QFile edited(output);
            QVERIFY(edited.open(QIODevice::WriteOnly));
            // The file is closed when edited goes out of scope at the end of this block, before
            // the close is handled.
            edited.write("new");
        }
        if (failUpdate) {
            m_failUpdate = QStringLiteral("disk full");
        }
        m_recordGone = recordGone;
        TestTasks::waitFor(m_nav->requestDesktopNavigation(HomeTab::history));
        m_nav->openDesktopEditor(record(QStringLiteral("7"), m_oldFile));

        bool threw = false;
        try {
            TestTasks::waitFor(m_nav->handleDesktopEditorClose(EditorOutput(output, 5900)));
        } catch (const AppException& error) {
            threw = true;
            QCOMPARE(error.message(), QStringLiteral("disk full"));
        }
        // A throw is expected exactly in the failing row, and it carries the callback's message.
        QCOMPARE(threw, failUpdate);
        QCOMPARE(m_updates.size(), 1);
        QCOMPARE(m_updates.first().id, QStringLiteral("7"));
        QCOMPARE(m_updates.first().path, output);
        QCOMPARE(m_updates.first().format, format);
        QCOMPARE(m_updates.first().durationMs, 5900);  // the length the export's check read
        QVERIFY(m_updates.first().oldFileExisted);     // the record moves before the old file goes
        QCOMPARE(QFileInfo::exists(m_oldFile), oldFileRemains);
        QCOMPARE(m_nav->tab(), tabAfter);
        // The editor's record survives only when the update threw, that is, when the editor did
        // not close.
        QCOMPARE(bool(m_nav->desktopEditorDownload()), failUpdate);
    }

    // The hand-over with the history holder itself: the record moves to the edited file and the
    // reload after that fails. The record's new file stays, the replaced one goes, the editor
    // closes.
    void anEditStoredWhileItsReloadFails() {
        // Uses the real HistoryCubit over HistoryWorld's store in place of the scripted callback,
        // so the record is updated through updateDownloadFile.
        HistoryWorld world;
        HistoryCubit cubit;
        // The history is loaded before record 7 is added to the store.
        TestTasks::waitFor(cubit.loadDownloads(true));
        const DownloadHistoryModel stored = world.addRecord(QStringLiteral("7"), 0);
        QFile old(stored.savePath);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        const QString edited = world.env.root() + QStringLiteral("/edited_7.mp4");
        QFile file(edited);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("new");
        file.close();
        LocalFileSystem files;
        // The callback passes on only the output's path, because updateDownloadFile takes an id, a
        // path and a format, and no duration.
        HomeNavigation navigation(files, [&cubit](QString id, EditorOutput output, QString format) {
            return cubit.updateDownloadFile(std::move(id), std::move(output.path), std::move(format));
        });
        TestTasks::waitFor(navigation.requestDesktopNavigation(HomeTab::history));
        navigation.openDesktopEditor(stored);
        // The read that follows the update fails. The checks below show that the stored path, the
        // files and the tab still end up as after a success.
        world.downloads->failNextRead();
        TestTasks::waitFor(navigation.handleDesktopEditorClose(EditorOutput(edited)));
        QCOMPARE(world.stored(QStringLiteral("7"))->savePath, edited);
        QVERIFY(QFileInfo::exists(edited));
        QVERIFY(!QFileInfo::exists(stored.savePath));
        QCOMPARE(navigation.tab(), int(HomeTab::history));
        QVERIFY(!navigation.desktopEditorDownload());
    }

    // After a format change or an edit, the new file and its folder are on the disk before the
    // original goes; a new file that cannot be flushed keeps the original.
    void theNewFileIsOnTheDiskBeforeTheOriginalGoes_data() {
        QTest::addColumn<bool>("failFlush");
        QTest::newRow("flushed") << false;
        QTest::newRow("the flush fails") << true;
    }
    // RecordingFileSystem logs each disk step by file name. The expected order is: flush the new
    // file, flush its folder, then remove the original. When the flush fails with EIO, no step
    // follows it, the original stays, and the failure is logged under the deletion error text.
    void theNewFileIsOnTheDiskBeforeTheOriginalGoes() {
        QFETCH(bool, failFlush);
        QTemporaryDir dir;
        m_oldFile = dir.filePath(QStringLiteral("original.mp3"));
        const QString edited = dir.filePath(QStringLiteral("original.m4a"));
        // Both files are written for real, so there is something to flush and remove. Each QFile
        // closes at the end of its loop pass.
        for (const QString& path : {m_oldFile, edited}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("bytes");
        }
        const auto recording = std::make_shared<RecordingFileSystem>();
        if (failFlush) {
            recording->failFlushWith = EIO;
        }
        // Handed in, not installed process-wide: the navigation uses what it is given.
        m_fileSystem = recording;
        m_nav = makeNavigation();
        LogCapture log;
        TestTasks::waitFor(m_nav->requestDesktopNavigation(HomeTab::history));
        m_nav->openDesktopEditor(record(QStringLiteral("7"), m_oldFile));
        TestTasks::waitFor(m_nav->handleDesktopEditorClose(EditorOutput(edited)));
        // The folder step names the folder by its last path component, which is the temporary
        // directory's name.
        const QStringList flushed{"flush original.m4a", "flush folder " + QDir(dir.path()).dirName()};
        QCOMPARE(recording->steps(), failFlush ? QStringList{"flush original.m4a"}
                                               : flushed + QStringList{"remove original.mp3"});
        QCOMPARE(QFileInfo::exists(m_oldFile), failFlush);
        QVERIFY(QFileInfo::exists(edited));
        QCOMPARE(log.contains(QStringLiteral("Error deleting original edited file: ")), failFlush);
        // The update happens once either way, with AAC derived from the .m4a output, before any
        // disk step can fail.
        QCOMPARE(m_updates.size(), 1);
        QCOMPARE(m_updates.first().format, QStringLiteral("AAC"));
        QCOMPARE(m_nav->tab(), HomeTab::history);
    }

    // No tab is requested first, yet after a close with an output the test expects history. A
    // removal that fails is not thrown, only written to the log.
    void aFileThatCannotBeDeletedIsOnlyLogged() {
        QTemporaryDir dir;
        // A directory in place of the old file cannot be removed as a file.
        m_oldFile = dir.filePath(QStringLiteral("old.mp4"));
        // mkpath with an inner entry makes old.mp4 a non-empty directory.
        QVERIFY(QDir().mkpath(m_oldFile + QStringLiteral("/inner")));
        LogCapture log;
        m_nav->openDesktopEditor(record(QStringLiteral("3"), m_oldFile));
        const QString edited = dir.filePath(QStringLiteral("new.mp4"));
        QFile file(edited);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        TestTasks::waitFor(m_nav->handleDesktopEditorClose(EditorOutput(edited)));
        QCOMPARE(m_nav->tab(), HomeTab::history);
        QVERIFY(log.contains(QStringLiteral("Error deleting original edited file: ")));
    }
};

// Runs without a GUI application, because the navigation needs no widgets.
QTEST_GUILESS_MAIN(TstHomeNavigation)
#include "tst_home_navigation.moc"
