// Checks every language table that the build holds against its message file: each key answers its
// text, each parameter is inserted exactly once, and the plural message follows the count rule.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_tables.h"
#include "l10n/catalogue_build_paths.h"
#include "l10n/message_catalogue_entry.h"

namespace {

const QString kTextArgument = QStringLiteral(u"\u27e6arg\u27e7");
constexpr int kCountArgument = 7349;

QJsonObject readMessageFile(const QString& code) {
    QFile file(QString::fromUtf8(kCatalogueArbDirectory) + QStringLiteral("/app_") + code +
               QStringLiteral(".arb"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The body of one form of "{count, plural, =0{...} =1{...} other{...}}", with the count filled in.
QString pluralForm(const QString& source, const QString& selector, const QString& parameter, int count) {
    // The selector is escaped so that "=0" and "=1" match as literal text. It may be followed by
    // whitespace and must then open a brace. The capture takes plain characters and simple
    // "{name}" placeholders up to the closing brace. For example, with "other" and count 5, a
    // source holding "other{{count} items}" gives "{count} items", then "5 items".
    const QRegularExpression form(QRegularExpression::escape(selector) +
                                  QStringLiteral(R"(\s*\{((?:[^{}]|\{\w+\})*)\})"));
    const auto match = form.match(source);
    return match.hasMatch() ? match.captured(1).replace(u'{' + parameter + u'}', QString::number(count))
                            : QString();
}

}  // namespace

class TestCatalogueTables : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void table_data();
    void table();
};

void TestCatalogueTables::table_data() {
    QTest::addColumn<QString>("code");
    // Adds one data row per code the application reports as supported, named after the code.
    for (const QString& code : AppLocalizations::supportedLanguageCodes())
        QTest::newRow(qPrintable(code)) << code;
}

void TestCatalogueTables::table() {
    QFETCH(QString, code);
    // Builds the table from the generated code for this language. A code that has no table skips
    // only its own row.
    const auto table = createAppLocalizationsTable(code);
    if (!table)
        QSKIP("the catalogue has no table for this language yet");
    QCOMPARE(table->localeName(), code);
    const QJsonObject file = readMessageFile(code);
    // Fails this row when the message file is missing, cannot be parsed or has no entries.
    QVERIFY(!file.isEmpty());

    for (const MessageCatalogueEntry& entry : messageCatalogueEntries()) {
        const QString key = QString::fromLatin1(entry.key);
        const QString source = file.value(key).toString();
        // Builds the brace-wrapped placeholder from the entry's parameter name. The Text and
        // Integer cases replace it in the source text to get the expected answer.
        const QString placeholder = u'{' + QString::fromLatin1(entry.parameter) + u'}';
        switch (entry.kind) {
            case MessageCatalogueEntry::Kind::Plain: {
                // Calls the entry's pointer-to-member on the table object. The expected value is
                // the file text unchanged.
                const QString text = ((*table).*entry.plain)();
                QVERIFY2(!text.isEmpty(), entry.key);
                QCOMPARE(text, source);
                break;
            }
            case MessageCatalogueEntry::Kind::Text: {
                const QString text = ((*table).*entry.withText)(kTextArgument);
                // Only one occurrence of the marker argument is allowed, so a text that drops the
                // parameter or repeats it fails before the full comparison.
                QVERIFY2(text.count(kTextArgument) == 1, entry.key);
                QCOMPARE(text, QString(source).replace(placeholder, kTextArgument));
                break;
            }
            case MessageCatalogueEntry::Kind::Integer: {
                const QString text = ((*table).*entry.withInteger)(kCountArgument);
                // The decimal form of the count must appear exactly once. This shows the integer
                // was inserted once, with no digit grouping added around it.
                QVERIFY2(text.count(QString::number(kCountArgument)) == 1, entry.key);
                QCOMPARE(text, QString(source).replace(placeholder, QString::number(kCountArgument)));
                break;
            }
            case MessageCatalogueEntry::Kind::Plural: {
                // Both the plural and the integer entries go through the integer member, so the
                // lambda only varies the count.
                const auto form = [&](int count) { return ((*table).*entry.withInteger)(count); };
                const QString parameter = QString::fromLatin1(entry.parameter);
                QCOMPARE(form(0), pluralForm(source, QStringLiteral("=0"), parameter, 0));
                QCOMPARE(form(1), pluralForm(source, QStringLiteral("=1"), parameter, 1));
                // Without this check, a source that has no "=0" or "=1" branch would pass as empty
                // == empty.
                QVERIFY2(!form(0).isEmpty() && !form(1).isEmpty(), entry.key);
                const QString other = form(kCountArgument);
                QCOMPARE(other, pluralForm(source, QStringLiteral("other"), parameter, kCountArgument));
                QCOMPARE(other.count(QString::number(kCountArgument)), 1);
                // Every count but 0 and 1 takes the other form, whatever the language's grammar says.
                for (const int count : {2, 3, 5, 11, 21, 22, 101, -1})
                    QCOMPARE(form(count), pluralForm(source, QStringLiteral("other"), parameter, count));
                break;
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestCatalogueTables)
#include "tst_catalogue_tables.moc"
