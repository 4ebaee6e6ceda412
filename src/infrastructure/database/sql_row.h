#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <utility>

#include "infrastructure/database/sql_cell.h"

// One row as column name -> value, in column order. A NULL value is an invalid QVariant;
// integers are qint64, reals double, texts QString, blobs QByteArray.
class SqlRow {
public:
    using Entry = std::pair<QString, QVariant>;

    SqlRow() = default;
    SqlRow(std::initializer_list<Entry> entries) : m_entries(entries) {}

    // Replaces the value of an existing column or appends a new one.
    void set(const QString& column, QVariant value);
    // Appends without looking for an existing column (building a row from a result).
    void append(const QString& column, QVariant value) { m_entries.append({column, std::move(value)}); }
    void reserve(qsizetype size) { m_entries.reserve(size); }
    void remove(const QString& column);

    bool contains(QLatin1String column) const { return find(column) >= 0; }
    // The value, or an invalid QVariant when the column is NULL or missing.
    QVariant value(QLatin1String column) const;

    QStringList columns() const;
    QVariantList values() const;
    const QList<Entry>& entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }

    // The value as record readers see it.
    SqlCell cell(QLatin1String column) const;

    bool operator==(const SqlRow& other) const { return m_entries == other.m_entries; }

private:
    qsizetype find(QLatin1String column) const;
    qsizetype find(const QString& column) const;

    QList<Entry> m_entries;
    // Where the last lookup ended: readers ask for columns in table order, so the next one
    // is usually found at once.
    mutable qsizetype m_cursor = 0;
};
