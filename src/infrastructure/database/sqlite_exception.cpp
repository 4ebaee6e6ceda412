/*
 * Builds a SqliteException from a connection's last error or, with no connection, from the
 * returned result code alone.
 */
#include "infrastructure/database/sqlite_exception.h"

#include <sqlite3.h>

SqliteException SqliteException::fromConnection(sqlite3* db, int result) {
    const int extended = db ? sqlite3_extended_errcode(db) : result;
    const char* text = db ? sqlite3_errmsg(db) : sqlite3_errstr(result);
    const QString message = QString::fromUtf8(text) + QStringLiteral(" (code ") + QString::number(extended) +
                            QStringLiteral(" ") + QString::fromUtf8(sqlite3_errstr(extended)) +
                            QStringLiteral(")");
    // The primary code is the low byte of the extended code; for example, 2067 & 0xff is 19.
    return SqliteException(message, extended & 0xff, extended);
}
