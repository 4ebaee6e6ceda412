#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The message files of the catalogue (app_<code>.arb), read and checked against the English template.
// Every table must answer every key of the template and no other; a parametrised text holds its
// parameter exactly once; the plural message gives exactly the forms =0, =1 and other.

enum class ParameterType { Int, String, Object };

struct TextSegment {
    bool isParameter = false;
    QString text;  // the literal text, or the parameter's name
};

using MessageText = std::vector<TextSegment>;

struct Message {
    QString key;
    QString parameter;  // empty for a constant text
    ParameterType type = ParameterType::String;
    bool plural = false;
    MessageText text;  // a plain or parametrised message
    MessageText zero;  // the three forms of a plural message
    MessageText one;
    MessageText other;
    QString source;  // the text as written in the file
};

struct MessageTable {
    QString code;
    QString path;
    std::vector<Message> messages;  // in the template's order
};

class ArbCatalogue {
public:
    // Reads and checks the given files; one of them must be the English template. Every problem
    // found is appended to `errors` (prefixed with the file's path); nullopt when there is any.
    static std::optional<ArbCatalogue> read(const QStringList& paths, QStringList& errors);

    const MessageTable& templateTable() const;
    // All tables, English included, in the order of the supported language codes.
    const std::vector<MessageTable>& tables() const { return m_tables; }

private:
    std::vector<MessageTable> m_tables;
};

QString parameterTypeName(ParameterType type);
