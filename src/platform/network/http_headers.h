#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// HTTP header fields in their order; names compare case-insensitively.
class HttpHeaders {
public:
    using Field = QPair<QByteArray, QByteArray>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Field> fields);

    // Replaces every field of that name by one with `value`.
    void set(const QByteArray& name, const QByteArray& value);
    void add(const QByteArray& name, const QByteArray& value);
    void remove(const QByteArray& name);
    bool contains(const QByteArray& name) const;
    // The first field of that name; empty when none.
    QByteArray value(const QByteArray& name) const;

    const QList<Field>& fields() const { return m_fields; }
    bool isEmpty() const { return m_fields.isEmpty(); }
    bool operator==(const HttpHeaders&) const = default;

private:
    QList<Field> m_fields;
};
