#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTest>

#include "history_cubit_fixture.h"
#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/sqlite_connection.h"
#include "infrastructure/service/ffmpeg_download_engine.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/files/file_system.h"
#include "support/wait_for_task.h"

namespace {
// The real file system that, before each removal, reads what a process started after a kill
// at that moment would find: the rows committed to the database file, through a connection
// of its own. Removals run off the UI thread, so what it notes is guarded.
class CommittedRowsProbe : public LocalFileSystem {
public:
    CommittedRowsProbe(QString databasePath, QStringList ids)
        : m_databasePath(std::move(databasePath)), m_ids(std::move(ids)) {}

    bool remove(const QString& path) override {
        const std::unique_ptr<SqliteConnection> db = SqliteConnection::open(m_databasePath);
        QStringList marks;
        marks.fill(QStringLiteral("?"), m_ids.size());
        QVariantList values;
        for (const QString& id : m_ids) {
            values << id;
        }
        const int left = db->query(QStringLiteral("SELECT COUNT(*) FROM download_history WHERE id IN (") +
                                       marks.join(QStringLiteral(", ")) + u')',
                                   values)
                             .first()
                             .values()
                             .value(0)
                             .toInt();
        {
            QMutexLocker lock(&m_mutex);
            m_rowsAtRemoval << left;
        }
        return LocalFileSystem::remove(path);
    }

    // How many of the deleted rows were still committed at each removal, in order.
    QList<int> rowsAtRemoval() const {
        QMutexLocker lock(&m_mutex);
        return m_rowsAtRemoval;
    }

private:
    QString m_databasePath;
    QStringList m_ids;
    mutable QMutex m_mutex;
    QList<int> m_rowsAtRemoval;
};

void touch(const QString& path) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write("x");
}

int filesIn(const QString& folder) {
    return int(QDir(folder).entryList(QDir::Files | QDir::Hidden).size());
}
}  // namespace

class BulkActionsTest : public QObject, HistoryCubitFixture {
    Q_OBJECT
private:
    QString clips() const { return m_world->env.root() + QStringLiteral("/clips"); }

    // `count` completed records, each with its file, stored in one go. Every tenth record (the
    // first among them) and every eighth from the second on also have a leftover ".temp".
    QList<DownloadHistoryModel> seed(int count) {
        QDir().mkpath(clips());
        QList<DownloadHistoryModel> records;
        records.reserve(count);
        for (int i = 0; i < count; ++i) {
            DownloadHistoryModel record = world().sampleRecord(QString::number(100000 + i), i);
            record.savePath = clips() + u'/' + record.id + QStringLiteral(".mp4");
            touch(record.savePath);
            if (i % 10 == 0 || i % 8 == 1) {
                touch(record.savePath + QStringLiteral(".temp"));
            }
            records << record;
        }
        world().addRecords(records);
        return records;
    }

private Q_SLOTS:
    void init() {
        makeWorld([] {
            // The real engine: its delete is what touches the records and the files.
            FfmpegDownloadService::setInstance(std::make_shared<FfmpegDownloadEngine>());
        });
    }
    void cleanup() {
        dropWorld([] { FileSystem::setInstance(nullptr); });
    }

    // Select, All, Delete on a long history, then a move of as many: each action writes in
    // one pass and reads the history once, and leaves the records and files it should.
    void bulkDeleteAndMoveOnALongHistory() {
        const QList<DownloadHistoryModel> records = seed(20'000);
        const DownloadFolderModel folder = world().addFolder(QStringLiteral("Trips"));
        TestTasks::waitFor(cubit().loadDownloads(true));
        QCOMPARE(cubit().state().downloads.size(), 20'000);
        QCOMPARE(filesIn(clips()), 20'000 + 2'000 + 2'500);

        QStringList doomed;
        QStringList moved;
        for (int i = 0; i < records.size(); ++i) {
            if (i % 4 == 1) {
                doomed << records.at(i).id;
            } else if (i % 4 == 2) {
                moved << records.at(i).id;
            }
        }
        QCOMPARE(doomed.size(), 5'000);

        cubit().toggleSelectionMode();
        cubit().selectAll(doomed);
        int reads = world().downloads->reads();
        TestTasks::waitFor(cubit().deleteDownloads(cubit().state().selectedItemIds));
        QCOMPARE(world().downloads->reads(), reads + 1);
        QCOMPARE(world().storedCount(), 15'000);
        QCOMPARE(cubit().state().downloads.size(), 15'000);
        QVERIFY(!cubit().state().isLoading);
        // Every saved file of a deleted record and its ".temp" (every second one has one) are
        // gone; the others stay.
        QCOMPARE(filesIn(clips()), 15'000 + 2'000);
        for (const QString& id : {doomed.first(), doomed.last()}) {
            QVERIFY(!world().stored(id));
            QVERIFY(!QFile::exists(clips() + u'/' + id + QStringLiteral(".mp4")));
        }
        QVERIFY(QFile::exists(records.first().savePath + QStringLiteral(".temp")));

        cubit().toggleSelectionMode();  // out
        cubit().toggleSelectionMode();  // in again, with an empty selection
        cubit().selectAll(moved);
        reads = world().downloads->reads();
        TestTasks::waitFor(cubit().assignSelectedItemsToFolder(folder.id));
        QCOMPARE(world().downloads->reads(), reads + 1);
        QVERIFY(!cubit().state().isSelectionMode);
        QVERIFY(cubit().state().selectedItemIds.isEmpty());
        int inFolder = 0;
        for (const DownloadHistoryModel& record : cubit().state().downloads) {
            inFolder += record.folderId == folder.id ? 1 : 0;
        }
        QCOMPARE(inFolder, 5'000);
        QCOMPARE(world().stored(moved.first())->folderId, std::optional(folder.id));
        QCOMPARE(world().stored(records.first().id)->folderId, std::nullopt);
        QCOMPARE(world().storedCount(), 15'000);
        QCOMPARE(filesIn(clips()), 15'000 + 2'000);
    }

    // A kill at any moment of a delete: the records are committed gone before the first file
    // goes, so a later start never lists a completed record without its file (a file left
    // behind belongs to nothing, which is harmless).
    void recordsGoBeforeTheirFiles_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("one record") << 1;
        QTest::newRow("a selection") << 3;
    }
    void recordsGoBeforeTheirFiles() {
        QFETCH(int, count);
        const QList<DownloadHistoryModel> records = seed(count + 1);
        QStringList ids;
        int files = 0;
        for (int i = 0; i < count; ++i) {
            ids << records.at(i).id;
            touch(FFmpegStagedOutput::stagingPathFor(records.at(i).savePath));
            for (const QString& path : FfmpegDownloadEngine::workFilesOf(records.at(i).savePath)) {
                files += QFile::exists(path) ? 1 : 0;
            }
            ++files;
        }
        const int kept = filesIn(clips()) - files;
        auto probe = std::make_shared<CommittedRowsProbe>(world().database->databasePath(), ids);
        FileSystem::setInstance(probe);
        if (count == 1) {
            TestTasks::waitFor(cubit().deleteDownload(ids.first()));
        } else {
            TestTasks::waitFor(cubit().deleteDownloads(ids));
        }
        // Each saved file, ".temp" and staged output removed after the rows were gone.
        const QList<int> rows = probe->rowsAtRemoval();
        QCOMPARE(rows.size(), files);
        QCOMPARE(rows, QList<int>(files, 0));
        QCOMPARE(filesIn(clips()), kept);
        QVERIFY(kept > 0);
        QCOMPARE(idsOf(cubit().state().downloads), QStringList{records.last().id});
    }
};

QTEST_GUILESS_MAIN(BulkActionsTest)
#include "tst_bulk_actions.moc"
