/*
 * Reads the ARB message files, one JSON object per supported language named app_<code>.arb, and
 * checks them into message tables. The English template is read first. Its "@key" entries declare
 * at most one parameter per message, typed int, String or Object. Each text is split into literal
 * and parameter segments, and plural texts are split into =0, =1 and other forms. Each translation
 * must carry exactly the template's keys, with the same parameter and the same plural shape. Every
 * problem is appended to the caller's error list with the file path in front, and any error at all
 * makes read return nullopt.
 */
#include "arb_catalogue.h"

#include "l10n/supported_languages.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <map>

namespace {

// Names a key or parameter may not take: they would clash with C++ or with the catalogue's own members.
const QSet<QString>& reservedNames() {
    // Built on the first call. Entries that start with an upper-case letter are already rejected
    // by the lower camel case pattern in isKeyName and isParameterName.
    static const QSet<QString> names{
        "alignas",
        "alignof",
        "and",
        "and_eq",
        "asm",
        "auto",
        "bitand",
        "bitor",
        "bool",
        "break",
        "case",
        "catch",
        "char",
        "char8_t",
        "char16_t",
        "char32_t",
        "class",
        "compl",
        "concept",
        "const",
        "consteval",
        "constexpr",
        "constinit",
        "const_cast",
        "continue",
        "co_await",
        "co_return",
        "co_yield",
        "decltype",
        "default",
        "delete",
        "do",
        "double",
        "dynamic_cast",
        "else",
        "enum",
        "explicit",
        "export",
        "extern",
        "false",
        "float",
        "for",
        "friend",
        "goto",
        "if",
        "inline",
        "int",
        "long",
        "mutable",
        "namespace",
        "new",
        "noexcept",
        "not",
        "not_eq",
        "nullptr",
        "operator",
        "or",
        "or_eq",
        "private",
        "protected",
        "public",
        "register",
        "reinterpret_cast",
        "requires",
        "return",
        "short",
        "signed",
        "sizeof",
        "static",
        "static_assert",
        "static_cast",
        "struct",
        "switch",
        "template",
        "this",
        "thread_local",
        "throw",
        "true",
        "try",
        "typedef",
        "typeid",
        "typename",
        "union",
        "unsigned",
        "using",
        "virtual",
        "void",
        "volatile",
        "wchar_t",
        "while",
        "xor",
        "xor_eq",
        "emit",
        "signals",
        "slots",
        "foreach",
        "forever",
        // members of the catalogue itself
        "localeName",
        "of",
        "delegate",
        "supportedLanguageCodes",
        "pluralForm",
        "PluralForm",
        "AppLocalizations",
    };
    return names;
}

bool isKeyName(const QString& name) {
    // A lower-case ASCII letter first, then ASCII letters or digits only. For example, "itemCount"
    // passes, while "item_count" and "Count" fail.
    static const QRegularExpression pattern("^[a-z][A-Za-z0-9]*$");
    return pattern.match(name).hasMatch() && !reservedNames().contains(name);
}

bool isParameterName(const QString& name) {
    // Parameter names follow the same rule as keys.
    static const QRegularExpression pattern("^[a-z][A-Za-z0-9]*$");
    return pattern.match(name).hasMatch() && !reservedNames().contains(name);
}

bool looksLikePlural(const QString& text) {
    // Only the opening is checked: optional space, '{', a word, ',', "plural", ','. A plural block
    // that comes after leading words is not detected, so it is treated as plain text.
    static const QRegularExpression pattern(R"(^\s*\{\s*\w+\s*,\s*plural\s*,)");
    return pattern.match(text).hasMatch();
}

// Counts the parameter segments. Literal runs do not count.
int parameterCount(const MessageText& text) {
    return static_cast<int>(
        std::count_if(text.begin(), text.end(), [](const TextSegment& s) { return s.isParameter; }));
}

// Splits a text into literal pieces and references to `parameter` written as {name}.
std::optional<MessageText> parseText(QStringView text, const QString& parameter, QString& error) {
    MessageText segments;
    QString literal;
    // Emits the pending literal as one segment. Consecutive characters therefore merge, and no
    // empty literal is ever stored.
    const auto flush = [&] {
        if (!literal.isEmpty()) {
            segments.push_back({false, literal});
            literal.clear();
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A matching '}' is skipped by jumping past it, so any '}' reached here has no opening
        // brace. The format has no escape for braces.
        if (c == u'}') {
            error = QStringLiteral("unmatched '}'");
            return std::nullopt;
        }
        if (c != u'{') {
            literal += c;
            continue;
        }
        // The name is everything up to the next '}', with nothing trimmed. So "{ count }" and
        // "{a{b}" both fail the name check below.
        const qsizetype close = text.indexOf(u'}', i + 1);
        if (close < 0) {
            error = QStringLiteral("unmatched '{'");
            return std::nullopt;
        }
        const QString name = text.mid(i + 1, close - i - 1).toString();
        // Only the declared parameter is accepted. When none is declared, any brace fails. For
        // example, with parameter "count", "{count} items" gives a parameter segment "count"
        // followed by the literal " items".
        if (name != parameter || parameter.isEmpty()) {
            error =
                parameter.isEmpty()
                    ? QStringLiteral("unknown placeholder {%1}: the message takes no parameter").arg(name)
                    : QStringLiteral("unknown placeholder {%1}: the parameter is {%2}").arg(name, parameter);
            return std::nullopt;
        }
        flush();
        segments.push_back({true, name});
        // The loop's increment then moves past the '}'.
        i = close;
    }
    flush();
    return segments;
}

struct PluralText {
    QString parameter;
    // An ordered map, so the selectors are later walked in sorted order.
    std::map<QString, QString> forms;  // selector -> body
};

// Reads "{name, plural, =0{...} =1{...} other{...}}".
class PluralParser {
public:
    // Holds only a view, so the parsed string must outlive the parser.
    explicit PluralParser(QStringView text) : m_text(text) {}

    std::optional<PluralText> parse(QString& error) {
        PluralText result;
        skipSpace();
        if (!take(u'{'))
            return fail(error, QStringLiteral("a plural message starts with '{'"));
        skipSpace();
        // The word may be empty. An empty parameter is then caught when parseMessage compares it
        // with the declared one.
        result.parameter = word();
        skipSpace();
        if (!take(u','))
            return fail(error, QStringLiteral("expected ',' after the plural parameter"));
        skipSpace();
        if (word() != u"plural")
            return fail(error, QStringLiteral("expected 'plural'"));
        skipSpace();
        if (!take(u','))
            return fail(error, QStringLiteral("expected ',' after 'plural'"));
        // Reads `selector{body}` pairs until the '}' that closes the whole message.
        for (;;) {
            skipSpace();
            if (take(u'}'))
                break;
            // Stops at a space or a brace, so "=0{" yields "=0". Any other characters are taken as
            // part of the selector.
            const QString selector = selectorWord();
            if (selector.isEmpty())
                return fail(error, QStringLiteral("expected a plural form"));
            skipSpace();
            if (!take(u'{'))
                return fail(error, QStringLiteral("expected '{' after plural form '%1'").arg(selector));
            // The body starts after its '{'. Nested braces are counted so that a placeholder
            // inside the body stays in it. For "=1{one {count}}", depth runs 1, 2, 1, 0 and the
            // body is "one {count}".
            const qsizetype start = m_pos;
            int depth = 1;
            while (m_pos < m_text.size() && depth > 0) {
                if (m_text[m_pos] == u'{')
                    ++depth;
                if (m_text[m_pos] == u'}')
                    --depth;
                ++m_pos;
            }
            // The end of the text was reached with the body still open.
            if (depth != 0)
                return fail(error, QStringLiteral("unmatched '{' in plural form '%1'").arg(selector));
            if (result.forms.contains(selector))
                return fail(error, QStringLiteral("plural form '%1' is given twice").arg(selector));
            // m_pos stands one past the closing brace, hence the -1 in the length.
            result.forms[selector] = m_text.mid(start, m_pos - start - 1).toString();
        }
        skipSpace();
        // Only trailing space may follow the closing brace.
        if (m_pos != m_text.size())
            return fail(error, QStringLiteral("text after the end of the plural message"));
        return result;
    }

private:
    static std::optional<PluralText> fail(QString& error, const QString& message) {
        error = message;
        return std::nullopt;
    }
    void skipSpace() {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }
    bool take(QChar c) {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    QString word() {
        const qsizetype start = m_pos;
        // isLetterOrNumber accepts Unicode letters as well. The ASCII rule applies later, and only
        // to declared parameter names.
        while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'_'))
            ++m_pos;
        return m_text.mid(start, m_pos - start).toString();
    }
    QString selectorWord() {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && !m_text[m_pos].isSpace() && m_text[m_pos] != u'{' &&
               m_text[m_pos] != u'}')
            ++m_pos;
        return m_text.mid(start, m_pos - start).toString();
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

struct Declaration {
    QString parameter;
    ParameterType type = ParameterType::String;
};

// Checks one file and appends its problems to the caller's list. The reader keeps a reference to
// that list, so it must not outlive it.
class TableReader {
public:
    TableReader(QString path, QStringList& errors) : path_(std::move(path)), errors_(errors) {}

    std::optional<QJsonObject> readJson() {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly)) {
            report(QStringLiteral("cannot be read: %1").arg(file.errorString()));
            return std::nullopt;
        }
        const QByteArray data = file.readAll();
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            const QByteArray before = data.left(parseError.offset);
            report(QStringLiteral("invalid JSON at line %1: %2")
                       .arg(before.count('\n') + 1)
                       .arg(parseError.errorString()));
            return std::nullopt;
        }
        if (!document.isObject()) {
            report(QStringLiteral("the file must hold one JSON object"));
            return std::nullopt;
        }
        return document.object();
    }

    // Only reports. readTemplate and readTranslation take their error baseline after this call, so
    // a locale mismatch alone does not make them fail. ArbCatalogue::read still fails, because its
    // baseline is taken earlier.
    void checkLocale(const QJsonObject& object, const QString& code) {
        const QJsonValue locale = object.value(QStringLiteral("@@locale"));
        if (!locale.isString())
            report(QStringLiteral("\"@@locale\" is missing"));
        else if (locale.toString() != code)
            report(QStringLiteral("\"@@locale\" is \"%1\" but the file name says \"%2\"")
                       .arg(locale.toString(), code));
    }

    // Parses the text of `key` as the template declares it; nullopt (with an error reported) when
    // the text does not fit.
    std::optional<Message> parseMessage(const QString& key, const QString& text,
                                        const Declaration* declaration, bool plural) {
        Message message;
        message.key = key;
        message.source = text;
        // Without a declaration the parameter stays empty and the type stays String, so any
        // placeholder in the text is rejected.
        if (declaration) {
            message.parameter = declaration->parameter;
            message.type = declaration->type;
        }
        if (text.isEmpty()) {
            reportKey(key, QStringLiteral("the text is empty"));
            return std::nullopt;
        }
        QString error;
        if (!plural) {
            // The `plural` flag comes from the template. A text that looks plural in a key the
            // template treats as plain is rejected.
            if (looksLikePlural(text)) {
                reportKey(key, QStringLiteral("is a plural message here but not in the English template"));
                return std::nullopt;
            }
            auto parsed = parseText(text, message.parameter, error);
            if (!parsed) {
                reportKey(key, error);
                return std::nullopt;
            }
            // With no parameter, parseText has already rejected every placeholder, so the count
            // check matters only when a parameter is declared.
            const int count = parameterCount(*parsed);
            if (!message.parameter.isEmpty() && count != 1) {
                reportKey(key, QStringLiteral("the parameter {%1} must occur exactly once, found %2 times")
                                   .arg(message.parameter)
                                   .arg(count));
                return std::nullopt;
            }
            message.text = std::move(*parsed);
            return message;
        }

        message.plural = true;
        if (!looksLikePlural(text)) {
            reportKey(key,
                      QStringLiteral("must be a plural message: {%1, plural, =0{...} =1{...} other{...}}")
                          .arg(message.parameter));
            return std::nullopt;
        }
        auto pluralText = PluralParser(text).parse(error);
        if (!pluralText) {
            reportKey(key, error);
            return std::nullopt;
        }
        // The plural header must name the declared parameter, which plural keys always have
        // (declared as int in the template).
        if (pluralText->parameter != message.parameter) {
            reportKey(key, QStringLiteral("the plural parameter is {%1} but must be {%2}")
                               .arg(pluralText->parameter, message.parameter));
            return std::nullopt;
        }
        // Problems are gathered in `ok` rather than returned at once, so every bad or missing form
        // is reported in one pass.
        bool ok = true;
        for (const auto& [selector, body] : pluralText->forms) {
            if (selector != u"=0" && selector != u"=1" && selector != u"other") {
                reportKey(key, QStringLiteral("unsupported plural form '%1' (the forms are =0, =1 and other)")
                                   .arg(selector));
                ok = false;
            }
        }
        const auto form = [&](const QString& selector, bool parameterRequired, MessageText& out) {
            const auto it = pluralText->forms.find(selector);
            if (it == pluralText->forms.end()) {
                reportKey(key, QStringLiteral("plural form '%1' is missing").arg(selector));
                ok = false;
                return;
            }
            if (it->second.isEmpty()) {
                reportKey(key, QStringLiteral("plural form '%1' is empty").arg(selector));
                ok = false;
                return;
            }
            QString formError;
            auto parsed = parseText(it->second, message.parameter, formError);
            if (!parsed) {
                reportKey(key, QStringLiteral("plural form '%1': %2").arg(selector, formError));
                ok = false;
                return;
            }
            const int count = parameterCount(*parsed);
            // "other" must hold the parameter exactly once. "=0" and "=1" may leave it out but may
            // not repeat it. For example, "=1{one item}" passes, while "other{items}" fails with a
            // count of 0.
            if (count > 1 || (parameterRequired && count != 1)) {
                reportKey(key,
                          QStringLiteral("plural form '%1': the parameter {%2} must occur %3, found %4 times")
                              .arg(selector, message.parameter,
                                   parameterRequired ? QStringLiteral("exactly once")
                                                     : QStringLiteral("at most once"))
                              .arg(count));
                ok = false;
                return;
            }
            out = std::move(*parsed);
        };
        // The three forms are always checked in this order, and each fills its own member of the
        // message.
        form(QStringLiteral("=0"), false, message.zero);
        form(QStringLiteral("=1"), false, message.one);
        form(QStringLiteral("other"), true, message.other);
        if (!ok)
            return std::nullopt;
        return message;
    }

    // Every entry in the list has the form "path: message", or "path: key 'k': message" for
    // reportKey.
    void report(const QString& message) { errors_.append(QStringLiteral("%1: %2").arg(path_, message)); }
    void reportKey(const QString& key, const QString& message) {
        errors_.append(QStringLiteral("%1: key '%2': %3").arg(path_, key, message));
    }

private:
    QString path_;
    QStringList& errors_;
};

// Names must match exactly, so "Int" is rejected. An absent "type" reads as an empty name, which
// is rejected too.
std::optional<ParameterType> parameterTypeFromName(const QString& name) {
    if (name == u"int")
        return ParameterType::Int;
    if (name == u"String")
        return ParameterType::String;
    if (name == u"Object")
        return ParameterType::Object;
    return std::nullopt;
}

// Takes two passes. Declarations are gathered first, so each message finds its declaration
// wherever its "@" entry sits in the object.
std::optional<MessageTable> readTemplate(const QString& path, QStringList& errors) {
    TableReader reader(path, errors);
    const auto object = reader.readJson();
    if (!object)
        return std::nullopt;
    const QString code = QString::fromUtf8(kTemplateLanguageCode.data(), kTemplateLanguageCode.size());
    reader.checkLocale(*object, code);
    // Taken after checkLocale, so only errors from here on make this function fail.
    const qsizetype errorsBefore = errors.size();

    // Parameters are declared in "@key" entries.
    std::map<QString, Declaration> declarations;
    for (auto it = object->begin(); it != object->end(); ++it) {
        const QString name = it.key();
        // "@@" names apply to the whole file, like "@@locale", and declare nothing.
        if (!name.startsWith(u'@') || name.startsWith(QStringLiteral("@@")))
            continue;
        const QString key = name.mid(1);
        if (!object->contains(key)) {
            reader.report(QStringLiteral("\"%1\" describes a key that does not exist").arg(name));
            continue;
        }
        if (!it.value().isObject()) {
            reader.reportKey(key, QStringLiteral("its \"%1\" entry must be an object").arg(name));
            continue;
        }
        const QJsonValue placeholdersValue = it.value().toObject().value(QStringLiteral("placeholders"));
        if (placeholdersValue.isUndefined())
            continue;
        if (!placeholdersValue.isObject()) {
            reader.reportKey(key, QStringLiteral("\"placeholders\" must be an object"));
            continue;
        }
        const QJsonObject placeholders = placeholdersValue.toObject();
        // An empty placeholders object means the message takes no parameter.
        if (placeholders.isEmpty())
            continue;
        if (placeholders.size() > 1) {
            reader.reportKey(key, QStringLiteral("a message takes at most one parameter"));
            continue;
        }
        // The object has exactly one entry here.
        const QString parameter = placeholders.begin().key();
        if (!isParameterName(parameter)) {
            reader.reportKey(key, QStringLiteral("'%1' cannot name a parameter").arg(parameter));
            continue;
        }
        const QString typeName =
            placeholders.begin().value().toObject().value(QStringLiteral("type")).toString();
        const auto type = parameterTypeFromName(typeName);
        if (!type) {
            reader.reportKey(
                key, QStringLiteral("parameter {%1} has type '%2'; the types are int, String and Object")
                         .arg(parameter, typeName));
            continue;
        }
        // Only valid declarations are stored. A key whose declaration failed is still parsed, but
        // as taking no parameter.
        declarations[key] = Declaration{parameter, *type};
    }

    MessageTable table{code, path, {}};
    for (auto it = object->begin(); it != object->end(); ++it) {
        const QString key = it.key();
        // Skips every "@" and "@@" entry, since they were handled above.
        if (key.startsWith(u'@'))
            continue;
        if (!isKeyName(key)) {
            reader.reportKey(key, QStringLiteral("a key is a lower camel case name that is not reserved"));
            continue;
        }
        if (!it.value().isString()) {
            reader.reportKey(key, QStringLiteral("the text must be a string"));
            continue;
        }
        const QString text = it.value().toString();
        const auto declaration = declarations.find(key);
        const Declaration* declared = declaration == declarations.end() ? nullptr : &declaration->second;
        // The template alone decides whether a key is plural. Translations are held to this flag.
        const bool plural = looksLikePlural(text);
        if (plural && (!declared || declared->type != ParameterType::Int)) {
            reader.reportKey(key, QStringLiteral("a plural message needs its count declared with type int"));
            continue;
        }
        // Only messages that parse are kept, in the object's iteration order.
        if (auto message = reader.parseMessage(key, text, declared, plural))
            table.messages.push_back(*message);
    }
    // Any error since the baseline, even one for a single key, rejects the whole template.
    if (errors.size() != errorsBefore)
        return std::nullopt;
    return table;
}

std::optional<MessageTable> readTranslation(const QString& path, const QString& code,
                                            const MessageTable& english, QStringList& errors) {
    TableReader reader(path, errors);
    const auto object = reader.readJson();
    if (!object)
        return std::nullopt;
    reader.checkLocale(*object, code);
    const qsizetype errorsBefore = errors.size();

    QSet<QString> known;
    MessageTable table{code, path, {}};
    // Walks the template's messages, so a key the template rejected is never asked for here.
    for (const Message& source : english.messages) {
        known.insert(source.key);
        const QJsonValue value = object->value(source.key);
        if (value.isUndefined()) {
            reader.reportKey(source.key, QStringLiteral("missing"));
            continue;
        }
        if (!value.isString()) {
            reader.reportKey(source.key, QStringLiteral("the text must be a string"));
            continue;
        }
        // The template's parameter, type and plural flag are imposed. The pointer is null when the
        // template declares no parameter.
        const Declaration declaration{source.parameter, source.type};
        const Declaration* declared = source.parameter.isEmpty() ? nullptr : &declaration;
        if (auto message = reader.parseMessage(source.key, value.toString(), declared, source.plural))
            table.messages.push_back(*message);
    }
    // A second pass flags names the template lacks. "@title" passes when "title" is a template
    // key, and "@@" entries are always allowed.
    for (auto it = object->begin(); it != object->end(); ++it) {
        const QString name = it.key();
        if (name.startsWith(QStringLiteral("@@")))
            continue;
        // Metadata of a known key is tolerated; the template's declaration is the one that counts.
        const QString key = name.startsWith(u'@') ? name.mid(1) : name;
        if (!known.contains(key))
            reader.report(QStringLiteral("unknown key \"%1\": it is not in the English template").arg(name));
    }
    if (errors.size() != errorsBefore)
        return std::nullopt;
    return table;
}

}  // namespace

// The inverse of parameterTypeFromName. It returns an empty string for a value outside the
// enumeration.
QString parameterTypeName(ParameterType type) {
    switch (type) {
        case ParameterType::Int:
            return QStringLiteral("int");
        case ParameterType::String:
            return QStringLiteral("String");
        case ParameterType::Object:
            return QStringLiteral("Object");
    }
    return {};
}

std::optional<ArbCatalogue> ArbCatalogue::read(const QStringList& paths, QStringList& errors) {
    // Only lower-case ASCII letters may form the code, for example "app_de.arb". The code must
    // also appear in kSupportedLanguageCodes.
    static const QRegularExpression fileName("^app_([a-z]+)\\.arb$");
    const qsizetype errorsBefore = errors.size();
    const QString templateCode =
        QString::fromUtf8(kTemplateLanguageCode.data(), kTemplateLanguageCode.size());

    // Keyed by position in the supported list. Tables therefore come out in that list's order
    // whatever the order of `paths`, and a second file for the same code is detected.
    std::map<int, std::pair<QString, QString>> files;  // index of the code -> (code, path)
    for (const QString& path : paths) {
        const auto match = fileName.match(QFileInfo(path).fileName());
        const QString code = match.hasMatch() ? match.captured(1) : QString();
        const auto supported = std::find(kSupportedLanguageCodes.begin(), kSupportedLanguageCodes.end(),
                                         std::string_view(code.toUtf8().constData()));
        if (code.isEmpty() || supported == kSupportedLanguageCodes.end()) {
            errors.append(
                QStringLiteral("%1: not a message file of a supported language (app_<code>.arb)").arg(path));
            continue;
        }
        const int index = static_cast<int>(supported - kSupportedLanguageCodes.begin());
        if (files.contains(index)) {
            errors.append(QStringLiteral("%1: a second file for \"%2\"").arg(path, code));
            continue;
        }
        files[index] = {code, path};
    }

    // The template is required. Without it no translation is read.
    const auto english = std::find_if(files.begin(), files.end(),
                                      [&](const auto& entry) { return entry.second.first == templateCode; });
    if (english == files.end()) {
        errors.append(
            QStringLiteral("the English template app_%1.arb is not among the files").arg(templateCode));
        return std::nullopt;
    }
    // The template is read before any translation, because each translation is checked against it.
    const auto templateTable = readTemplate(english->second.second, errors);
    if (!templateTable)
        return std::nullopt;

    ArbCatalogue catalogue;
    // The template table is copied in at its own position in the supported-list order.
    for (const auto& [index, file] : files) {
        if (file.first == templateCode) {
            catalogue.m_tables.push_back(*templateTable);
        } else if (auto table = readTranslation(file.second, file.first, *templateTable, errors)) {
            catalogue.m_tables.push_back(std::move(*table));
        }
    }
    // Any error in any file, including a file name rejected above, means no catalogue. So a
    // returned catalogue has one table per given file.
    if (errors.size() != errorsBefore)
        return std::nullopt;
    return catalogue;
}

const MessageTable& ArbCatalogue::templateTable() const {
    const QString templateCode =
        QString::fromUtf8(kTemplateLanguageCode.data(), kTemplateLanguageCode.size());
    // A catalogue returned by read always holds the template table, so this search finds it in
    // that case.
    return *std::find_if(m_tables.begin(), m_tables.end(),
                         [&](const MessageTable& table) { return table.code == templateCode; });
}
