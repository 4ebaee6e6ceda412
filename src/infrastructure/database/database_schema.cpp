/*
 * Brings a freshly opened history database to schema version kVersion. prepare reads SQLite's
 * user_version inside one transaction and then does one of three things: it creates both tables
 * for a new file, runs the upgrade steps for an older one, or leaves a current or newer file
 * alone. create writes the latest layout in one go. upgrade replays each step above the old
 * version in order, so both paths end with the same set of columns.
 */
#include "infrastructure/database/database_schema.h"

#include "infrastructure/database/sqlite_connection.h"
#include "platform/logging/logger.h"

int DatabaseSchema::prepare(SqliteConnection& db) {
    // Only the return paths below commit; a throw from create, upgrade or setUserVersion skips
    // every commit.
    SqliteTransaction transaction(db);
    // Read inside the write lock, so two processes opening at once cannot both migrate.
    const int version = db.userVersion();
    if (version == kVersion) {
        transaction.commit();
        return version;
    }
    // A file from a newer build keeps its version and tables; the commit only ends the transaction
    // that read it.
    if (version > kVersion) {
        transaction.commit();
        Logger::debug(QStringLiteral("⚠️ [Database] ") + db.path() +
                      QStringLiteral(" has schema version ") + QString::number(version) +
                      QStringLiteral(", newer than ") + QString::number(kVersion) +
                      QStringLiteral("; opened without migrating"));
        return version;
    }
    // SQLite reports 0 for a file whose user_version was never set, so it gets the full current
    // layout rather than upgrade steps.
    if (version == 0) {
        create(db);
    } else {
        upgrade(db, version);
    }
    db.setUserVersion(kVersion);
    transaction.commit();
    // Returns the version found, not the new one: a file upgraded from 3 still returns 3.
    return version;
}

void DatabaseSchema::create(SqliteConnection& db) {
    db.execute(
        QStringLiteral("CREATE TABLE download_history ("
                       "id TEXT PRIMARY KEY, "
                       "title TEXT, "
                       "thumbnail TEXT, "
                       "description TEXT, "
                       "url TEXT NOT NULL, "
                       "save_path TEXT NOT NULL, "
                       "format TEXT NOT NULL, "
                       "file_size INTEGER DEFAULT 0, "
                       "duration INTEGER DEFAULT 0, "
                       "progress INTEGER DEFAULT 0, "
                       "status TEXT NOT NULL DEFAULT 'pending', "
                       "created_at TEXT NOT NULL, "
                       "updated_at TEXT NOT NULL, "
                       "extractor TEXT, "
                       "folder_id TEXT)"));
    db.execute(
        QStringLiteral("CREATE TABLE download_folders ("
                       "id TEXT PRIMARY KEY, "
                       "name TEXT NOT NULL, "
                       "created_at TEXT NOT NULL, "
                       "order_index INTEGER DEFAULT 0)"));
}

void DatabaseSchema::upgrade(SqliteConnection& db, int oldVersion) {
    // The steps are cumulative. A file at version 2 skips this step, then runs the steps for 3, 4
    // and 5, which add extractor, then folder_id with the folders table, then order_index.
    if (oldVersion < 2) {
        db.execute(QStringLiteral("ALTER TABLE download_history ADD COLUMN duration INTEGER DEFAULT 0"));
    }
    if (oldVersion < 3) {
        db.execute(QStringLiteral("ALTER TABLE download_history ADD COLUMN extractor TEXT"));
    }
    if (oldVersion < 4) {
        db.execute(QStringLiteral("ALTER TABLE download_history ADD COLUMN folder_id TEXT"));
        // Created without order_index; the version 5 step adds it, so the table ends up with the
        // columns create() gives it.
        db.execute(
            QStringLiteral("CREATE TABLE download_folders ("
                           "id TEXT PRIMARY KEY, "
                           "name TEXT NOT NULL, "
                           "created_at TEXT NOT NULL)"));
    }
    if (oldVersion < 5) {
        db.execute(QStringLiteral("ALTER TABLE download_folders ADD COLUMN order_index INTEGER DEFAULT 0"));
    }
}
