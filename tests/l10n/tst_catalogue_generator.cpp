// Runs the catalogue generator on message files written for the test: a file that misses a key,
// adds one, drops or repeats a parameter or lacks a plural form must stop the build.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "l10n/catalogue_build_paths.h"

namespace {

// Reads a message file from the source tree's ARB directory. A file that cannot be opened, or
// whose content is not a JSON object, gives an empty object.
QJsonObject readMessageFile(const QString& name) {
    QFile file(QString::fromUtf8(kCatalogueArbDirectory) + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A translation as translators write it: the English texts, its own locale, no metadata.
QJsonObject translationOf(const QJsonObject& english, const QString& code) {
    // Keys starting with @ are metadata, including @@locale, and are left out. @@locale is then
    // set to the given code, so for de every message keeps its English text.
    QJsonObject translation;
    for (auto it = english.begin(); it != english.end(); ++it)
        if (!it.key().startsWith(u'@'))
            translation.insert(it.key(), it.value());
    translation.insert(QStringLiteral("@@locale"), code);
    return translation;
}

bool writeMessageFile(const QString& path, const QJsonObject& object) {
    QFile file(path);
    // False when the file cannot be opened or nothing is written.
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(object).toJson()) > 0;
}

struct GeneratorRun {
    // -1 stands for a run that timed out, failed to start or crashed, which keeps it apart from
    // the generator's own exit codes.
    int exitCode = -1;
    QString errors;
};

GeneratorRun runGenerator(const QStringList& arguments) {
    QProcess process;
    process.start(QString::fromUtf8(kCatalogueGeneratorPath), arguments);
    // Waits at most 60 seconds. On timeout, or if the process never started, the default run is
    // returned, with exit code -1 and no error text.
    if (!process.waitForFinished(60000))
        return {};
    // A crash also yields -1. Standard error is kept so that failing checks can print it.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError())};
}

}  // namespace

class TestCatalogueGenerator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sourceTreeFilesPass();
    void writesTables();
    void brokenFileFails_data();
    void brokenFileFails();
    void unsupportedLanguageFails();
    void missingTemplateFails();

private:
    QJsonObject m_english;
};

void TestCatalogueGenerator::initTestCase() {
    m_english = readMessageFile(QStringLiteral("app_en.arb"));
    // Every later test builds its files from m_english, so a template without the plural key stops
    // the whole run here.
    QVERIFY(m_english.contains(QStringLiteral("historyFolderItemsCount")));
}

void TestCatalogueGenerator::sourceTreeFilesPass() {
    const QDir dir(QString::fromUtf8(kCatalogueArbDirectory));
    QStringList files;
    // Only files named app_*.arb are passed, and no --out-dir is given.
    for (const QString& name : dir.entryList({QStringLiteral("app_*.arb")}, QDir::Files))
        files << dir.filePath(name);
    const GeneratorRun run = runGenerator(files);
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
}

void TestCatalogueGenerator::writesTables() {
    QTemporaryDir dir;
    QVERIFY(writeMessageFile(dir.filePath(QStringLiteral("app_en.arb")), m_english));
    QVERIFY(writeMessageFile(dir.filePath(QStringLiteral("app_de.arb")),
                             translationOf(m_english, QStringLiteral("de"))));
    const QString out = dir.filePath(QStringLiteral("out"));
    const GeneratorRun run =
        runGenerator({QStringLiteral("--out-dir"), out, dir.filePath(QStringLiteral("app_en.arb")),
                      dir.filePath(QStringLiteral("app_de.arb"))});
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    // The output must hold the shared header, a header and source for each language, the table
    // factory and the catalogue entries.
    for (const char* name : {"app_localizations.h", "app_localizations_en.h", "app_localizations_en.cpp",
                             "app_localizations_de.h", "app_localizations_de.cpp",
                             "app_localizations_tables.cpp", "message_catalogue_entries.cpp"})
        QVERIFY2(QFile::exists(out + u'/' + QString::fromLatin1(name)), name);
    QFile factory(out + QStringLiteral("/app_localizations_tables.cpp"));
    QVERIFY(factory.open(QIODevice::ReadOnly));
    // The factory must construct the German table class, which shows the translation reached the
    // output.
    QVERIFY(factory.readAll().contains("std::make_unique<AppLocalizationsDe>()"));
}

void TestCatalogueGenerator::brokenFileFails_data() {
    QTest::addColumn<bool>("inTemplate");  // the change goes to app_en.arb, else to app_de.arb
    QTest::addColumn<QString>("key");
    // An undefined value cannot come from a JSON file, so it safely marks removal without clashing
    // with any real value.
    QTest::addColumn<QJsonValue>("value");  // undefined: the entry is removed
    QTest::addColumn<QString>("expectedError");

    const QJsonValue removed(QJsonValue::Undefined);
    // The translation rows cover missing and unknown keys and parameters that are repeated,
    // dropped, renamed or out of place. They also cover an unmatched brace, plural forms that are
    // missing, lack count or are not allowed, empty or non-string texts, and a wrong @@locale.
    QTest::newRow("missing key") << false << "btnCancel" << removed << "app_de.arb: key 'btnCancel': missing";
    QTest::newRow("unknown key") << false << "btnOkay" << QJsonValue("OK")
                                 << "app_de.arb: unknown key \"btnOkay\"";
    QTest::newRow("parameter twice")
        << false << "homeDownloadFormat" << QJsonValue("{format} {format}")
        << "key 'homeDownloadFormat': the parameter {format} must occur exactly once";
    QTest::newRow("parameter dropped")
        << false << "historyDeleteItemsMessage" << QJsonValue("Delete these items?")
        << "key 'historyDeleteItemsMessage': the parameter {count} must occur exactly "
           "once, found 0 times";
    QTest::newRow("parameter renamed") << false << "gallerySavedToPath" << QJsonValue("Gespeichert: {pfad}")
                                       << "key 'gallerySavedToPath': unknown placeholder {pfad}";
    QTest::newRow("placeholder in a constant text") << false << "btnClose" << QJsonValue("Close {count}")
                                                    << "key 'btnClose': unknown placeholder {count}";
    QTest::newRow("unmatched brace") << false << "btnClose" << QJsonValue("Close {") << "unmatched '{'";
    QTest::newRow("plural form missing") << false << "historyFolderItemsCount"
                                         << QJsonValue("{count, plural, =0{Keine} other{{count} Elemente}}")
                                         << "key 'historyFolderItemsCount': plural form '=1' is missing";
    QTest::newRow("plural other without count")
        << false << "historyFolderItemsCount"
        << QJsonValue("{count, plural, =0{Keine} =1{Eins} other{Viele}}")
        << "plural form 'other': the parameter {count} must occur exactly once";
    QTest::newRow("plural grammar form")
        << false << "historyFolderItemsCount"
        << QJsonValue("{count, plural, =0{a} =1{b} few{{count} c} other{{count} d}}")
        << "unsupported plural form 'few'";
    QTest::newRow("plural as plain text")
        << false << "historyFolderItemsCount" << QJsonValue("{count} Elemente")
        << "key 'historyFolderItemsCount': must be a plural message";
    QTest::newRow("empty text") << false << "btnDelete" << QJsonValue("")
                                << "key 'btnDelete': the text is empty";
    QTest::newRow("not a text") << false << "btnDelete" << QJsonValue(3)
                                << "key 'btnDelete': the text must be a string";
    QTest::newRow("wrong locale") << false << "@@locale" << QJsonValue("fr")
                                  << "\"@@locale\" is \"fr\" but the file name says \"de\"";
    // The template rows edit metadata in app_en.arb. Removing @homeDownloadFormat leaves {format}
    // undeclared.
    QTest::newRow("undeclared parameter")
        << true << "@homeDownloadFormat" << removed
        << "app_en.arb: key 'homeDownloadFormat': unknown placeholder {format}";
    QTest::newRow("unknown parameter type")
        << true << "@homeDownloadFormat"
        << QJsonValue(QJsonObject{{"placeholders", QJsonObject{{"format", QJsonObject{{"type", "double"}}}}}})
        << "parameter {format} has type 'double'";
    QTest::newRow("metadata of no key") << true << "@btnOkay" << QJsonValue(QJsonObject{})
                                        << "\"@btnOkay\" describes a key that does not exist";
}

void TestCatalogueGenerator::brokenFileFails() {
    QFETCH(bool, inTemplate);
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, expectedError);

    QJsonObject english = m_english;
    QJsonObject german = translationOf(m_english, QStringLiteral("de"));
    // A reference, so the edit lands in whichever copy the row names while the other stays as
    // built.
    QJsonObject& changed = inTemplate ? english : german;
    if (value.isUndefined())
        changed.remove(key);
    else
        changed.insert(key, value);

    QTemporaryDir dir;
    const QString englishPath = dir.filePath(QStringLiteral("app_en.arb"));
    const QString germanPath = dir.filePath(QStringLiteral("app_de.arb"));
    QVERIFY(writeMessageFile(englishPath, english));
    QVERIFY(writeMessageFile(germanPath, german));
    const QString out = dir.filePath(QStringLiteral("out"));
    const GeneratorRun run = runGenerator({QStringLiteral("--out-dir"), out, englishPath, germanPath});
    // Exactly 1, not merely non-zero, so a crash reported as -1 does not pass.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(expectedError), qPrintable(run.errors));
    QVERIFY2(!QFile::exists(out), "nothing is written for broken files");
}

void TestCatalogueGenerator::unsupportedLanguageFails() {
    QTemporaryDir dir;
    QVERIFY(writeMessageFile(dir.filePath(QStringLiteral("app_en.arb")), m_english));
    QVERIFY(writeMessageFile(dir.filePath(QStringLiteral("app_he.arb")),
                             translationOf(m_english, QStringLiteral("he"))));
    // The Hebrew file is a complete copy of the English texts, so only its language can cause the
    // refusal.
    const GeneratorRun run = runGenerator(
        {dir.filePath(QStringLiteral("app_en.arb")), dir.filePath(QStringLiteral("app_he.arb"))});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(QStringLiteral("app_he.arb: not a message file of a supported language")),
             qPrintable(run.errors));
}

void TestCatalogueGenerator::missingTemplateFails() {
    QTemporaryDir dir;
    QVERIFY(writeMessageFile(dir.filePath(QStringLiteral("app_de.arb")),
                             translationOf(m_english, QStringLiteral("de"))));
    // Only the German file is given, so the run has no app_en.arb to use as the template and must
    // fail.
    const GeneratorRun run = runGenerator({dir.filePath(QStringLiteral("app_de.arb"))});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(QStringLiteral("app_en.arb is not among the files")),
             qPrintable(run.errors));
}

QTEST_GUILESS_MAIN(TestCatalogueGenerator)
#include "tst_catalogue_generator.moc"
