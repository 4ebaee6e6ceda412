#include "infrastructure/database/sql_row.h"

#include "platform/core/app_exception.h"

namespace {
bool isNull(const QVariant& value) {
    return !value.isValid();
}
}  // namespace

qsizetype SqlRow::find(QLatin1String column) const {
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first == column) {
            return i;
        }
    }
    return -1;
}

qsizetype SqlRow::find(const QString& column) const {
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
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

QString SqlRow::requiredText(QLatin1String column) const {
    const QVariant v = value(column);
    if (isNull(v)) {
        throw AppException(QStringLiteral("Missing value for column \"") + column + QStringLiteral("\""));
    }
    if (v.typeId() != QMetaType::QString) {
        throw AppException(QStringLiteral("Column \"") + column + QStringLiteral("\" does not hold text"));
    }
    return v.toString();
}

std::optional<QString> SqlRow::optionalText(QLatin1String column) const {
    const QVariant v = value(column);
    if (isNull(v)) {
        return std::nullopt;
    }
    if (v.typeId() != QMetaType::QString) {
        throw AppException(QStringLiteral("Column \"") + column + QStringLiteral("\" does not hold text"));
    }
    return v.toString();
}

qint64 SqlRow::integerOr(QLatin1String column, qint64 fallback) const {
    const QVariant v = value(column);
    if (isNull(v)) {
        return fallback;
    }
    if (v.typeId() != QMetaType::LongLong && v.typeId() != QMetaType::Int) {
        throw AppException(QStringLiteral("Column \"") + column +
                           QStringLiteral("\" does not hold an integer"));
    }
    return v.toLongLong();
}
