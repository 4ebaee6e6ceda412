/*
 * Tests the record types of the download history store: the map form and SQLite row form of a
 * download record and of a folder, how odd or broken column values are read, the local-time text
 * used for timestamps, and how prefixed save paths are resolved. Most cases start from a sample
 * record, change one column with withColumn, read it back through each reader, and compare against
 * the value the record's own map form gives. The time zone is set once before any case, so local
 * and UTC text differ.
 */
#include <QTemporaryDir>
#include <QTest>
#include <ctime>
#include <functional>

#include "history_samples.h"
#include "infrastructure/database/date_time_text.h"
#include "infrastructure/database/download_folder_model.h"
#include "infrastructure/database/download_history_model.h"
#include "infrastructure/database/download_storage_path_resolver.h"
#include "infrastructure/database/sqlite_connection.h"
#include "platform/core/app_exception.h"
#include "platform/paths/app_paths.h"
#include "support/await_task.h"
#include "support/test_environment.h"

namespace {
// Stands for "the column is absent from the row" in the tables below.
const QVariant kMissing = QVariant(QStringLiteral("<missing>"));

// Returns a copy of the row with one column changed. The marker value removes the column instead
// of storing it, so a data row can ask for either an absent column or a stored value, NULL
// included.
SqlRow withColumn(SqlRow row, const QString& column, const QVariant& stored) {
    if (stored == kMissing) {
        row.remove(column);
    } else {
        row.set(column, stored);
    }
    return row;
}
}  // namespace

class RecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // A zone away from UTC, so local and UTC forms differ.
        qputenv("TZ", "Asia/Kolkata");
        // tzset makes the C library reread TZ after the change; this runs before every case, so
        // each local-time conversion below uses the new zone.
        tzset();
    }

    void mapFormKeepsColumnOrderAndRoundTrips() {
        // The second argument becomes the millisecond part of created_at, since the text checked
        // below ends in .123.
        const DownloadHistoryModel record = sampleRecord(QStringLiteral("1714560000000"), 123);
        const SqlRow row = record.toMap();
        // The column order is part of the map form, and it also sets the column order of the table
        // built in readsDownloadRows.
        QCOMPARE(row.columns(), QStringList({"id", "title", "thumbnail", "description", "url", "save_path",
                                             "format", "file_size", "duration", "progress", "status",
                                             "created_at", "updated_at", "extractor", "folder_id"}));
        QCOMPARE(row.value(QLatin1String("status")), QVariant(QStringLiteral("downloading")));
        QCOMPARE(row.value(QLatin1String("created_at")), QVariant(QStringLiteral("2024-05-01T12:00:00.123")));
        // fromMap of toMap must give back an equal record, so every field survives the variant and
        // text forms.
        QCOMPARE(DownloadHistoryModel::fromMap(row), record);

        const DownloadFolderModel folder{QStringLiteral("f1"), QStringLiteral("Music"), sampleTime(5), 0};
        QCOMPARE(folder.toMap().columns(), QStringList({"id", "name", "created_at", "order_index"}));
        QCOMPARE(DownloadFolderModel::fromMap(folder.toMap()), folder);
    }

    void readsDownloadRows_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("readBack");  // the column of the record's map form
        QTest::addColumn<QString>("error");      // non-empty: reading fails with this fragment

        const QVariant null;
        // Each known status name in lower case reads back unchanged.
        for (const char* name : {"pending", "downloading", "paused", "completed", "failed", "canceled"}) {
            QTest::addRow("status %s", name) << "status" << QVariant(name) << QVariant(name) << QString();
        }
        // Any other word, and a known name in another case, reads as pending rather than failing.
        QTest::newRow("status other word")
            << "status" << QVariant("done") << QVariant("pending") << QString();
        QTest::newRow("status other case")
            << "status" << QVariant("Completed") << QVariant("pending") << QString();
        QTest::newRow("status NULL") << "status" << null << QVariant("pending") << QString();
        // NULL numbers read as zero, while NULL or absent optional text columns stay null.
        QTest::newRow("file_size NULL") << "file_size" << null << QVariant(qint64(0)) << QString();
        QTest::newRow("duration NULL") << "duration" << null << QVariant(qint64(0)) << QString();
        QTest::newRow("progress NULL") << "progress" << null << QVariant(qint64(0)) << QString();
        QTest::newRow("duration missing") << "duration" << kMissing << QVariant(qint64(0)) << QString();
        QTest::newRow("folder_id NULL") << "folder_id" << null << null << QString();
        QTest::newRow("folder_id missing") << "folder_id" << kMissing << null << QString();
        QTest::newRow("title NULL") << "title" << null << null << QString();
        QTest::newRow("extractor missing") << "extractor" << kMissing << null << QString();
        // A six-digit fraction is cut to milliseconds, not rounded: .123456 reads back as .123.
        QTest::newRow("created_at microseconds") << "created_at" << QVariant("2024-05-01T12:00:00.123456")
                                                 << QVariant("2024-05-01T12:00:00.123") << QString();
        QTest::newRow("updated_at milliseconds") << "updated_at" << QVariant("2023-12-31T23:59:59.999")
                                                 << QVariant("2023-12-31T23:59:59.999") << QString();
        // Only the form with a T separator, a three-digit fraction and no zone is accepted;
        // anything else fails, and the message quotes the text.
        QTest::newRow("created_at with space") << "created_at" << QVariant("2024-05-01 12:00:00.000") << null
                                               << "Invalid date format: 2024-05-01 12:00:00.000";
        QTest::newRow("created_at without fraction")
            << "created_at" << QVariant("2024-05-01T12:00:00") << null << "Invalid date format";
        QTest::newRow("updated_at month 13")
            << "updated_at" << QVariant("2024-13-01T12:00:00.000") << null << "Invalid date format";
        QTest::newRow("updated_at with zone")
            << "updated_at" << QVariant("2024-05-01T12:00:00.000Z") << null << "Invalid date format";
        // Missing or NULL required text, or an id stored as a number, fails with a message that
        // names the column in quotes.
        QTest::newRow("url missing") << "url" << kMissing << null << "\"url\"";
        QTest::newRow("url NULL") << "url" << null << null << "\"url\"";
        QTest::newRow("save_path missing") << "save_path" << kMissing << null << "\"save_path\"";
        QTest::newRow("id not text") << "id" << QVariant(qint64(7)) << null << "\"id\"";
    }
    void readsDownloadRows() {
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, readBack);
        QFETCH(QString, error);
        // Only the named column differs from the valid row of the sample record.
        const SqlRow row = withColumn(sampleRecord(QStringLiteral("1")).toMap(), column, stored);

        // The same row as a query result: a table without types or constraints keeps every
        // value as given, so the bulk reader sees what the map reader sees.
        QTemporaryDir dir;
        auto db = SqliteConnection::open(dir.filePath(QStringLiteral("rows.db")));
        QStringList marks;
        // One placeholder per column. When the column is absent the table is created without it,
        // so the row reader also sees no such column.
        marks.fill(QStringLiteral("?"), row.size());
        db->execute(QStringLiteral("CREATE TABLE t (") + row.columns().join(QStringLiteral(", ")) +
                    QStringLiteral(")"));
        db->execute(
            QStringLiteral("INSERT INTO t VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
            row.values());
        SqliteStatement statement = db->prepare(QStringLiteral("SELECT * FROM t"));
        QVERIFY(statement.step());
        // The view is built after step() returned true, so it reads the single inserted row.
        const SqliteRowView view(statement);

        // Both readers run for each case, so the map reader and the row reader must agree on every
        // value and every error.
        const std::function<DownloadHistoryModel()> readers[] = {
            [&] { return DownloadHistoryModel::fromMap(row); },
            [&] { return DownloadHistoryModel::fromRow(view); },
        };
        for (const auto& read : readers) {
            if (!error.isEmpty()) {
                try {
                    read();
                    QFAIL("reading should have failed");
                } catch (const AppException& e) {
                    // Only a fragment is checked; the full message is printed when it does not
                    // match.
                    QVERIFY2(e.message().contains(error), qPrintable(e.message()));
                }
                // Skips the value check, which has no meaning once reading failed.
                continue;
            }
            // Compares through the map form, so a null optional reads back as an invalid QVariant
            // and a status as its lower-case name.
            QCOMPARE(read().toMap().value(QLatin1String(column.toLatin1())), readBack);
        }
    }

    void readsFolderRows_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<qint64>("orderIndex");  // -1: reading fails
        // NULL or absent order_index reads as 0; a stored number is kept.
        QTest::newRow("order_index NULL") << "order_index" << QVariant() << qint64(0);
        QTest::newRow("order_index missing") << "order_index" << kMissing << qint64(0);
        QTest::newRow("order_index 3") << "order_index" << QVariant(qint64(3)) << qint64(3);
        // A missing name or an unparseable created_at makes fromMap throw AppException.
        QTest::newRow("name missing") << "name" << kMissing << qint64(-1);
        QTest::newRow("created_at malformed") << "created_at" << QVariant("yesterday") << qint64(-1);
    }
    void readsFolderRows() {
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        QFETCH(qint64, orderIndex);
        const DownloadFolderModel folder{QStringLiteral("f1"), QStringLiteral("Music"), sampleTime(), 9};
        const SqlRow row = withColumn(folder.toMap(), column, stored);
        if (orderIndex < 0) {
            QVERIFY_THROWS_EXCEPTION(AppException, DownloadFolderModel::fromMap(row));
        } else {
            // copyWith with nullopt keeps the name and replaces only the order index. The expected
            // folder therefore differs from the written one only there: 9 becomes 0 for NULL or
            // absent, 3 for a stored 3.
            QCOMPARE(DownloadFolderModel::fromMap(row), folder.copyWith(std::nullopt, orderIndex));
        }
    }

    void dateTimeTextIsLocalWithMilliseconds() {
        const QDateTime local = sampleTime(7);
        // With sampleTime(7) the fraction is .007, always three digits with leading zeros.
        QCOMPARE(DateTimeText::format(local), QStringLiteral("2024-05-01T12:00:00.007"));
        // A UTC value is written in local time, never with a zone.
        QCOMPARE(DateTimeText::format(local.toUTC()), QStringLiteral("2024-05-01T12:00:00.007"));
        const QDateTime parsed = DateTimeText::parse(QStringLiteral("2024-05-01T12:00:00.007"));
        QCOMPARE(parsed, local);
        QCOMPARE(parsed.date(), QDate(2024, 5, 1));  // reads as written, in local time
        QCOMPARE(parsed.time(), QTime(12, 0, 0, 7));
        // Digits past the third are dropped, so .007999 parses to the same time as .007.
        QCOMPARE(DateTimeText::parse(QStringLiteral("2024-05-01T12:00:00.007999")), local);
        // An invalid QDateTime cannot be formatted and throws.
        QVERIFY_THROWS_EXCEPTION(AppException, DateTimeText::format(QDateTime()));
    }

    void resolvesStoredPaths_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("belowDocuments");  // empty: comes back unchanged
        QTest::newRow("prefixed") << "app_documents://videos/a.mp4"
                                  << "videos/a.mp4";
        QTest::newRow("dot dot") << "app_documents://x/../a.mp4"
                                 << "a.mp4";
        QTest::newRow("redundant separators") << "app_documents://x//./b/a.mp4"
                                              << "x/b/a.mp4";
        // Absolute paths and other schemes come back as stored.
        QTest::newRow("absolute") << "/home/u/Documents/a.mp4" << QString();
        QTest::newRow("other scheme") << "file:///tmp/a.mp4" << QString();
    }
    void resolvesStoredPaths() {
        QFETCH(QString, stored);
        QFETCH(QString, belowDocuments);
        // The environment is made before AppPaths::documentsDir() is read and lives until the case
        // ends.
        TestEnvironment env;
        const QString expected =
            belowDocuments.isEmpty() ? stored : AppPaths::documentsDir() + QLatin1Char('/') + belowDocuments;
        QCOMPARE(awaitTask(DownloadStoragePathResolver::resolve(stored)), expected);
        // Writing never adds the prefix.
        QCOMPARE(awaitTask(DownloadStoragePathResolver::toStoredPath(expected)), expected);
    }

    void copyWithReplacesOnlyGivenFields() {
        const DownloadHistoryModel record = sampleRecord(QStringLiteral("1"));
        const QDateTime later = sampleTime(60000);

        // Given only a time, copyWith replaces updatedAt alone. Copying back with the old time
        // must give the original record, which shows no other field moved.
        const DownloadHistoryModel kept = record.copyWith(later);
        QCOMPARE(kept.folderId, record.folderId);
        QCOMPARE(kept.updatedAt, later);
        QCOMPARE(kept.copyWith(record.updatedAt), record);

        DownloadHistoryModel::Changes changes;
        // Fields set in Changes replace the record's and unset ones keep it. folderId nests an
        // optional, so an empty inner optional clears the folder, while leaving it unset keeps the
        // folder.
        changes.status = DownloadStatus::completed;
        changes.fileSize = 2048;
        changes.folderId = std::optional<QString>();  // clear the folder
        const DownloadHistoryModel changed = record.copyWith(later, changes);
        DownloadHistoryModel expected = record;
        expected.status = DownloadStatus::completed;
        expected.fileSize = 2048;
        expected.folderId.reset();
        expected.updatedAt = later;
        QCOMPARE(changed, expected);

        const DownloadFolderModel folder{QStringLiteral("f1"), QStringLiteral("Old"), sampleTime(), 0};
        // Folder copyWith with only a name keeps id, created time and order index.
        const DownloadFolderModel renamed = folder.copyWith(QStringLiteral("New"));
        QCOMPARE(renamed.id, folder.id);
        QCOMPARE(renamed.createdAt, folder.createdAt);
        QCOMPARE(renamed.name, QStringLiteral("New"));
    }

    void textFormsNameEveryField() {
        DownloadHistoryModel record = sampleRecord(QStringLiteral("1"));
        record.title.reset();
        const QString text = record.toString();
        // toString names each field in declaration order, prints an empty optional as null and a
        // status by its lower-case name.
        QVERIFY(text.startsWith(QStringLiteral("DownloadHistoryModel(id: 1, title: null, ")));
        QVERIFY(text.contains(QStringLiteral("status: downloading")));
        QVERIFY(text.endsWith(QStringLiteral("folderId: folder-a)")));
    }
};

QTEST_GUILESS_MAIN(RecordsTest)
#include "tst_records.moc"
