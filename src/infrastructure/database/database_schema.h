#pragma once

class SqliteConnection;

// The history database's tables and how an older file is brought up to date.
class DatabaseSchema {
public:
    static constexpr int kVersion = 5;

    // Brings a freshly opened file to kVersion in one transaction: creates the tables of an
    // empty file (user_version 0) or runs the upgrade steps of an older one. A newer file is
    // left as it is and logged. Returns the version the file had.
    static int prepare(SqliteConnection& db);

private:
    static void create(SqliteConnection& db);
    static void upgrade(SqliteConnection& db, int oldVersion);
};
