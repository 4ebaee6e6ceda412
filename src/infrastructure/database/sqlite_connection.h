#pragma once

#include <QString>
#include <QVariantList>
#include <memory>

#include "infrastructure/database/sql_row.h"

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement; finalized when it goes away. Parameters are 1-based.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* statement);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // An invalid QVariant binds NULL; bools and integers bind as integers.
    void bind(int index, const QVariant& value);
    void bindAll(const QVariantList& values);

    // Advances to the next row: true while a row is available, false when done.
    bool step();
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    QVariant value(int column) const;
    SqlCell cell(int column) const;
    // The current row with every column by name.
    SqlRow row() const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement;
    mutable QStringList m_names;  // filled on the first row()
};

// Reads the current row of a statement by column name, straight from SQLite (bulk reads
// skip building an SqlRow). Valid while the statement lives.
class SqliteRowView {
public:
    explicit SqliteRowView(const SqliteStatement& statement);

    SqlCell cell(QLatin1String column) const;

private:
    const SqliteStatement& m_statement;
    QList<QByteArray> m_names;
    mutable qsizetype m_cursor = 0;  // columns are asked for in table order
};

// An open SQLite database file; closed when it goes away. Not thread-safe: one thread at
// a time (the database worker).
class SqliteConnection {
public:
    // Opens (creating when missing) the file for reading and writing.
    static std::unique_ptr<SqliteConnection> open(const QString& path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    const QString& path() const { return m_path; }

    SqliteStatement prepare(const QString& sql);
    // Runs one statement to its end with the values bound in order.
    void execute(const QString& sql, const QVariantList& values = {});
    QList<SqlRow> query(const QString& sql, const QVariantList& values = {});
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;

    int userVersion();
    void setUserVersion(int version);

private:
    SqliteConnection(sqlite3* db, QString path) : m_db(db), m_path(std::move(path)) {}

    sqlite3* m_db;
    QString m_path;
};

// BEGIN IMMEDIATE on construction; rolled back when it goes away without commit().
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteConnection& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void commit();

private:
    SqliteConnection& m_db;
    bool m_open = true;
};
