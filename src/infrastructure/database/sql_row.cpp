/*
 * Looks up the columns of a row by a linear scan of name–value pairs. The QLatin1String lookup
 * that readers use starts where the last hit ended and wraps around, so reading columns in row
 * order costs about one comparison each. The QString lookup behind set and remove always starts at
 * the front and leaves the cursor alone.
 */
#include "infrastructure/database/sql_row.h"

qsizetype SqlRow::find(QLatin1String column) const {
    const qsizetype count = m_entries.size();
    for (qsizetype step = 0; step < count; ++step) {
        // Example: with 5 entries and the cursor at 3, the order is 3, 4, 0, 1, 2. With no entries
        // the loop does not run, so there is no modulo by zero.
        const qsizetype i = (m_cursor + step) % count;
        if (m_entries[i].first == column) {
            // The cursor moves past the hit and goes back to 0 after the last column.
            m_cursor = i + 1 < count ? i + 1 : 0;
            return i;
        }
    }
    return -1;
}

qsizetype SqlRow::find(const QString& column) const {
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        // With duplicate names added by append, this finds the first one, while the cursor lookup
        // may find another, depending on where it starts.
        if (m_entries[i].first == column) {
            return i;
        }
    }
    return -1;
}

void SqlRow::set(const QString& column, QVariant value) {
    const qsizetype at = find(column);
    if (at >= 0) {
        m_entries[at].second = std::move(value);
    } else {
        m_entries.append({column, std::move(value)});
    }
}

// Removing an entry can leave m_cursor at or past the end; the modulo in the cursor lookup keeps
// it in range.
void SqlRow::remove(const QString& column) {
    const qsizetype at = find(column);
    if (at >= 0) {
        m_entries.removeAt(at);
    }
}

QVariant SqlRow::value(QLatin1String column) const {
    const qsizetype at = find(column);
    return at >= 0 ? m_entries[at].second : QVariant();
}

QStringList SqlRow::columns() const {
    QStringList names;
    names.reserve(m_entries.size());
    for (const auto& entry : m_entries) {
        names.append(entry.first);
    }
    return names;
}

QVariantList SqlRow::values() const {
    QVariantList list;
    list.reserve(m_entries.size());
    for (const auto& entry : m_entries) {
        list.append(entry.second);
    }
    return list;
}

SqlCell SqlRow::cell(QLatin1String column) const {
    const QVariant v = value(column);
    SqlCell cell;
    // A NULL or missing column gives the default cell of kind Null.
    if (!v.isValid()) {
        return cell;
    }
    switch (v.typeId()) {
        case QMetaType::LongLong:
        // Int counts as integer as well as LongLong, so a row set with a plain int reads the same.
        case QMetaType::Int:
            cell.kind = SqlCell::Kind::Integer;
            cell.integer = v.toLongLong();
            break;
        case QMetaType::Double:
            cell.kind = SqlCell::Kind::Real;
            // Only the kind of a real is recorded; the cell keeps no value for it.
            break;
        case QMetaType::QString:
            cell.kind = SqlCell::Kind::Text;
            cell.text = v.toString();
            break;
        // Any other type, including bool and QByteArray, is reported as Blob.
        default:
            cell.kind = SqlCell::Kind::Blob;
            break;
    }
    return cell;
}
