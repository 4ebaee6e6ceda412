#pragma once

#include "platform/core/app_exception.h"

struct sqlite3;

// An error reported by SQLite: the library's message and its (extended) result code.
class SqliteException : public AppException {
public:
    SqliteException(const QString& message, int code, int extendedCode)
        : AppException(message), m_code(code), m_extendedCode(extendedCode) {}

    // From the connection's last error (`result` is the code the failing call returned).
    static SqliteException fromConnection(sqlite3* db, int result);

    int code() const noexcept { return m_code; }
    int extendedCode() const noexcept { return m_extendedCode; }

private:
    int m_code;
    int m_extendedCode;
};
