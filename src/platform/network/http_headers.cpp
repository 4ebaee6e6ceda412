/*
 * Keeps the fields as an ordered list of name/value pairs and matches names without regard to
 * case, so each lookup scans the list in order; set is remove followed by add, which moves the
 * field to the end of the list.
 */
#include "platform/network/http_headers.h"

#include <algorithm>

namespace {
bool sameName(const QByteArray& a, const QByteArray& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
}  // namespace

HttpHeaders::HttpHeaders(std::initializer_list<Field> fields) : m_fields(fields) {}

void HttpHeaders::set(const QByteArray& name, const QByteArray& value) {
    remove(name);
    add(name, value);
}

void HttpHeaders::add(const QByteArray& name, const QByteArray& value) {
    m_fields.append({name, value});
}

void HttpHeaders::remove(const QByteArray& name) {
    // Removes every field with a matching name, not only the first, so all duplicates added
    // through add go at once.
    m_fields.removeIf([&](const Field& field) { return sameName(field.first, name); });
}

bool HttpHeaders::contains(const QByteArray& name) const {
    return std::any_of(m_fields.cbegin(), m_fields.cend(),
                       [&](const Field& f) { return sameName(f.first, name); });
}

QByteArray HttpHeaders::value(const QByteArray& name) const {
    for (const auto& field : m_fields) {
        if (sameName(field.first, name)) {
            return field.second;
        }
    }
    // A field that is present with an empty value also returns empty here; contains tells the two
    // apart.
    return {};
}
