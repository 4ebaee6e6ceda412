/*
 * Thin owning wrappers over the SQLite C API. A connection owns the database handle and prepares
 * statements, and a statement owns its prepared statement, binds QVariant values and reads results
 * as QVariant, SqlCell or SqlRow. A row view reads cells by name straight from a stepped
 * statement, and a transaction takes the write lock when built and rolls back when destroyed
 * unless committed. Each failing call throws a SqliteException built from the connection.
 * Statements keep the raw handle and row views a reference, so the connection must outlive its
 * statements, and a statement its row views.
 */
#include "infrastructure/database/sqlite_connection.h"

#include <sqlite3.h>

#include "infrastructure/database/sqlite_exception.h"

namespace {
// A second process holding the write lock gets this long before SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 5000;

// Only for calls that return SQLITE_OK on success; step reports ROW or DONE and is handled on its
// own.
void check(sqlite3* db, int result) {
    if (result != SQLITE_OK) {
        throw SqliteException::fromConnection(db, result);
    }
}
}  // namespace

// --- SqliteStatement ---

SqliteStatement::SqliteStatement(sqlite3* db, sqlite3_stmt* statement) : m_db(db), m_statement(statement) {}

SqliteStatement::~SqliteStatement() {
    // A moved-from statement holds null and finalizes nothing.
    if (m_statement) {
        sqlite3_finalize(m_statement);
    }
}

// Nulling the source's pointer leaves the new object as the only one that finalizes the statement;
// the connection handle is only copied.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_db(other.m_db),
      m_statement(std::exchange(other.m_statement, nullptr)),
      m_names(std::move(other.m_names)) {}

void SqliteStatement::bind(int index, const QVariant& value) {
    int result = SQLITE_OK;
    // An invalid QVariant binds SQL NULL, the same way value() reads NULL back.
    if (!value.isValid()) {
        result = sqlite3_bind_null(m_statement, index);
    } else {
        switch (value.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                // Bool binds as 0 or 1.
                result = sqlite3_bind_int64(m_statement, index, value.toLongLong());
                break;
            case QMetaType::ULongLong:
            case QMetaType::ULong:
                // Unsigned 64-bit values above the int64 range wrap to negative numbers.
                result =
                    sqlite3_bind_int64(m_statement, index, static_cast<sqlite3_int64>(value.toULongLong()));
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                result = sqlite3_bind_double(m_statement, index, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                result = sqlite3_bind_blob64(m_statement, index, bytes.constData(),
                                             static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                // Every other type, QString included, binds as the UTF-8 of its toString(); a type
                // with no string conversion binds as empty text.
                const QByteArray text = value.toString().toUtf8();
                result = sqlite3_bind_text64(m_statement, index, text.constData(),
                                             static_cast<sqlite3_uint64>(text.size()), SQLITE_TRANSIENT,
                                             SQLITE_UTF8);
                break;
            }
        }
    }
    // Fails, for example, for an index beyond the statement's parameters.
    check(m_db, result);
}

void SqliteStatement::bindAll(const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i) {
        // SQLite numbers parameters from 1, so values[0] fills the first placeholder.
        bind(i + 1, values[i]);
    }
}

bool SqliteStatement::step() {
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW) {
        return true;
    }
    if (result == SQLITE_DONE) {
        return false;
    }
    // Any other code, such as SQLITE_BUSY after the busy timeout or a constraint error, throws.
    throw SqliteException::fromConnection(m_db, result);
}

void SqliteStatement::reset() {
    // The result of reset is ignored, since it repeats the error of the last step, which step
    // already threw.
    sqlite3_reset(m_statement);
    // Bindings survive a reset, so they are cleared and the next use starts with every parameter
    // NULL.
    sqlite3_clear_bindings(m_statement);
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(m_statement);
}

QString SqliteStatement::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

QVariant SqliteStatement::value(int column) const {
    // The stored type of this value picks the QVariant type, so a column declared INTEGER that
    // holds text reads as QString.
    switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            return QVariant(static_cast<qint64>(sqlite3_column_int64(m_statement, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_statement, column));
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
            // The length is read after sqlite3_column_text, as SQLite requires, so text containing
            // NUL bytes is kept whole.
            return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column)));
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
            // A zero-length blob gives a null pointer and an empty QByteArray.
            return QVariant(QByteArray(data, sqlite3_column_bytes(m_statement, column)));
        }
        default:
            // SQLITE_NULL gives an invalid QVariant.
            return QVariant();
    }
}

// Like value(), but the value of a real or blob is not copied, since readers check only its kind.
SqlCell SqliteStatement::cell(int column) const {
    SqlCell cell;
    switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            cell.kind = SqlCell::Kind::Integer;
            cell.integer = sqlite3_column_int64(m_statement, column);
            break;
        case SQLITE_FLOAT:
            cell.kind = SqlCell::Kind::Real;
            break;
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
            cell.kind = SqlCell::Kind::Text;
            cell.text = QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column));
            break;
        }
        case SQLITE_BLOB:
            cell.kind = SqlCell::Kind::Blob;
            break;
        default:
            break;
    }
    return cell;
}

SqlRow SqliteStatement::row() const {
    const int count = columnCount();
    // Column names are cached and fetched again only when the count changes, so repeated row()
    // calls over one result do not rebuild them.
    if (m_names.size() != count) {
        m_names.clear();
        for (int i = 0; i < count; ++i) {
            m_names.append(columnName(i));
        }
    }
    SqlRow row;
    row.reserve(count);
    for (int i = 0; i < count; ++i) {
        // append skips the duplicate check, so result columns that share a name all stay.
        row.append(m_names[i], value(i));
    }
    return row;
}

// --- SqliteRowView ---

SqliteRowView::SqliteRowView(const SqliteStatement& statement) : m_statement(statement) {
    const int count = statement.columnCount();
    for (int i = 0; i < count; ++i) {
        // Names are kept as UTF-8 bytes and compared as Latin-1, which agrees with the column
        // constants while names are ASCII.
        m_names.append(statement.columnName(i).toUtf8());
    }
}

SqlCell SqliteRowView::cell(QLatin1String column) const {
    const qsizetype count = m_names.size();
    for (qsizetype step = 0; step < count; ++step) {
        // The same wrap-around search as SqlRow; with no columns the loop does not run.
        const qsizetype i = (m_cursor + step) % count;
        if (QLatin1String(m_names[i]) == column) {
            m_cursor = i + 1 < count ? i + 1 : 0;
            return m_statement.cell(static_cast<int>(i));
        }
    }
    // An unknown column reads as Null, like a missing column in SqlRow.
    return {};
}

// --- SqliteConnection ---

std::unique_ptr<SqliteConnection> SqliteConnection::open(const QString& path) {
    sqlite3* db = nullptr;
    // With NOMUTEX, SQLite does not lock the handle itself, so one connection must be used from
    // only one thread at a time.
    const int result =
        sqlite3_open_v2(path.toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) {
        // The exception is built before closing because its text is read from the handle; open can
        // return a handle even when it fails, and that handle is closed here.
        SqliteException error = SqliteException::fromConnection(db, result);
        sqlite3_close_v2(db);
        throw error;
    }
    // Extended codes let callers tell a unique-key violation apart from other constraint errors.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return std::unique_ptr<SqliteConnection>(new SqliteConnection(db, path));
}

SqliteConnection::~SqliteConnection() {
    // close_v2 delays the actual close until every statement of the connection is finalized.
    sqlite3_close_v2(m_db);
}

SqliteStatement SqliteConnection::prepare(const QString& sql) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    // Only the first statement in `sql` is prepared; any text after it is ignored.
    check(m_db,
          sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &statement, nullptr));
    return SqliteStatement(m_db, statement);
}

void SqliteConnection::execute(const QString& sql, const QVariantList& values) {
    SqliteStatement statement = prepare(sql);
    statement.bindAll(values);
    // Steps to the end and discards the rows; each failing step throws.
    while (statement.step()) {
    }
}

QList<SqlRow> SqliteConnection::query(const QString& sql, const QVariantList& values) {
    SqliteStatement statement = prepare(sql);
    statement.bindAll(values);
    QList<SqlRow> rows;
    while (statement.step()) {
        rows.append(statement.row());
    }
    return rows;
}

int SqliteConnection::changes() const {
    // Counts the rows changed by the latest INSERT, UPDATE or DELETE on this connection, so it
    // must be read before another such statement runs.
    return sqlite3_changes(m_db);
}

int SqliteConnection::userVersion() {
    SqliteStatement statement = prepare(QStringLiteral("PRAGMA user_version"));
    // A result with no row reads as 0.
    return statement.step() ? statement.value(0).toInt() : 0;
}

void SqliteConnection::setUserVersion(int version) {
    // PRAGMA takes no bound parameters; the version is an integer of our own.
    execute(QStringLiteral("PRAGMA user_version = ") + QString::number(version));
}

// --- SqliteTransaction ---

SqliteTransaction::SqliteTransaction(SqliteConnection& db) : m_db(db) {
    // IMMEDIATE takes the write lock at once, so a busy database fails here, after the busy
    // timeout, rather than at the first write. A failure throws from the constructor, so no
    // rollback runs.
    m_db.execute(QStringLiteral("BEGIN IMMEDIATE"));
}

SqliteTransaction::~SqliteTransaction() {
    // An object that was not committed rolls back when it leaves scope, including when an
    // exception unwinds past it.
    if (m_open) {
        try {
            m_db.execute(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // The failed statement may already have ended the transaction.
        }
    }
}

void SqliteTransaction::commit() {
    // If COMMIT throws, m_open stays set and the destructor tries a rollback.
    m_db.execute(QStringLiteral("COMMIT"));
    m_open = false;
}
