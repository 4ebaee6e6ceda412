// Checks the 19 translated message tables against the English catalogue: the message files for
// which keys keep the English text and how parameters are placed, the generated tables for the
// plural forms and the texts that must come out exactly.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <map>
#include <optional>

#include "l10n/app_localizations.h"
#include "l10n/catalogue_build_paths.h"
#include "l10n/message_catalogue_entry.h"

namespace {

using Table = std::map<QString, QString>;

QString arbPath(const QString& code) {
    // Gives "<catalogue directory>/app_<code>.arb", the same layout the catalogue check reads.
    return QString::fromUtf8(kCatalogueArbDirectory) + QStringLiteral("/app_%1.arb").arg(code);
}

// Reads one table. The locale marker is kept under "@@locale"; "@key" metadata is skipped.
std::optional<Table> loadTable(const QString& code, QString* error) {
    // The error pointer is written on every failure path, so callers must pass a valid QString.
    QFile file(arbPath(code));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open ") + file.fileName();
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // A root that is not an object is rejected as well as a parse error. Parsing succeeds on a
    // top-level array, so the isObject test is still needed.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        *error = file.fileName() + QStringLiteral(": ") + parseError.errorString();
        return std::nullopt;
    }
    Table table;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Skips "@key" metadata and any other "@@" entry, keeping only "@@locale". For example,
        // "@historyFolderItemsCount" is dropped while "@@locale" stays in the table.
        if (it.key().startsWith(u'@') && it.key() != QStringLiteral("@@locale")) {
            continue;
        }
        // A single non-string value, such as a nested object left where text belongs, rejects the
        // whole table rather than skipping the key.
        if (!it.value().isString()) {
            *error =
                file.fileName() + QStringLiteral(": value of ") + it.key() + QStringLiteral(" is no text");
            return std::nullopt;
        }
        // A JSON object holds one value per key, so the map receives each key once.
        table[it.key()] = it.value().toString();
    }
    return table;
}

// The plural message is left out of the placeholder count in parametersKeptOnce, because its text
// holds plural-branch braces rather than one "{name}".
const QString kPluralKey = QStringLiteral("historyFolderItemsCount");
// The delete question and the deleted notice are tied together in expectedEnglishKeys. Listing the
// first makes the second expected English too.
const QString kFolderDeleteKey = QStringLiteral("historyFolderDeleteMessage");
const QString kFolderDeletedKey = QStringLiteral("historyFolderDeletedMessage");

// Keys whose text stays English in the ar, de, es, fi, fr, hi, it, nl, pl, pt, ru, sv, th, tr and
// vi tables: the editors' technical messages, the folder views and the watermark positions.
const QStringList kCommonEnglishKeys = {
    QStringLiteral("drawerVersion"),
    QStringLiteral("editorAudioCompressedSuccess"),
    QStringLiteral("editorAudioExportCanceled"),
    QStringLiteral("editorAudioExportRunningLeave"),
    QStringLiteral("editorAudioExportRunningStop"),
    QStringLiteral("editorAudioSavedSuccess"),
    QStringLiteral("editorCamera"),
    QStringLiteral("editorCannotPlayAudio"),
    QStringLiteral("editorChooseWatermarkSource"),
    QStringLiteral("editorCompressionNotReduced"),
    QStringLiteral("editorEnd"),
    QStringLiteral("editorErrorExportingAudio"),
    QStringLiteral("editorErrorExportingVideo"),
    QStringLiteral("editorErrorLoadingAudio"),
    QStringLiteral("editorErrorLoadingVideo"),
    QStringLiteral("editorErrorPickingImage"),
    QStringLiteral("editorEstimatedOutput"),
    QStringLiteral("editorExporting"),
    QStringLiteral("editorFailedGenerateWatermark"),
    QStringLiteral("editorGallery"),
    QStringLiteral("editorKeepExporting"),
    QStringLiteral("editorOff"),
    QStringLiteral("editorRemoveCurrentWatermark"),
    QStringLiteral("editorSize"),
    QStringLiteral("editorStart"),
    QStringLiteral("editorStopAndExit"),
    QStringLiteral("editorStopExport"),
    QStringLiteral("editorStopExportAndLeave"),
    QStringLiteral("editorStopExportQuestion"),
    QStringLiteral("editorStopping"),
    QStringLiteral("editorTapReplaceImage"),
    QStringLiteral("editorTuneQualityFileSize"),
    QStringLiteral("editorUploadWatermarkImage"),
    QStringLiteral("editorVideoExportCanceled"),
    QStringLiteral("editorVideoExportRunningLeave"),
    QStringLiteral("editorVideoExportRunningStop"),
    QStringLiteral("editorVideoSavedTo"),
    QStringLiteral("editorWatermarkPosition"),
    QStringLiteral("historyEdit"),
    QStringLiteral("historyFolderCreateAction"),
    QStringLiteral("historyFolderCreateTitle"),
    QStringLiteral("historyFolderDeleteMessage"),
    QStringLiteral("historyFolderDeleteTitle"),
    QStringLiteral("historyFolderItemsCount"),
    QStringLiteral("historyFolderNameHint"),
    QStringLiteral("historyFolderOpenAction"),
    QStringLiteral("historyFoldersEmptyTitle"),
    QStringLiteral("historyFoldersTitle"),
    QStringLiteral("historyHide"),
    QStringLiteral("historyMissing"),
    QStringLiteral("historyMove"),
    QStringLiteral("historyPreview"),
    QStringLiteral("historyShare"),
    QStringLiteral("watermarkPositionBottomCenter"),
    QStringLiteral("watermarkPositionBottomLeft"),
    QStringLiteral("watermarkPositionBottomRight"),
    QStringLiteral("watermarkPositionCenter"),
    QStringLiteral("watermarkPositionCenterLeft"),
    QStringLiteral("watermarkPositionCenterRight"),
    QStringLiteral("watermarkPositionCustom"),
    QStringLiteral("watermarkPositionTopCenter"),
    QStringLiteral("watermarkPositionTopLeft"),
    QStringLiteral("watermarkPositionTopRight"),
};

// These are the three editor keys that several languages leave in English.
const QStringList kEditorTitles = {QStringLiteral("editorBack"), QStringLiteral("editorTitleAudio"),
                                   QStringLiteral("editorTitleVideo")};

// These are the three expected outputs of the plural message for one language.
struct PluralForms {
    QString zero;
    QString one;
    QString other;  // "{count}" marks the number
};

const PluralForms kEnglishForms{QStringLiteral("No items"), QStringLiteral("1 item"),
                                QStringLiteral("{count} items")};

// For each row, ownTexts plus the size of its expected English key set must equal the 223 English
// keys. For example, ar has 156 own texts plus 63 common keys, the deleted-folder notice and 3
// editor titles, which makes 223.
struct LanguageRow {
    QString code;
    int ownTexts;         // keys whose text differs from English
    // When this is false, only the listed keys and possibly the deleted-folder notice stay
    // English. This is the case for id, ja, ko and zh.
    bool usesCommonList;  // the common English keys plus `englishKeys`, else exactly `englishKeys`
    QStringList englishKeys;
    bool editorBackSharesCancel;  // editorBack has btnCancel's own text, else it stays English
    PluralForms forms;
};

// The list is taken by value, so kEditorTitles itself is never changed by the appends.
QStringList with(QStringList list, const QStringList& more) {
    list += more;
    return list;
}

const QList<LanguageRow>& languages() {
    // This is built once on first call and shared by every data function and lookup in the file.
    static const QList<LanguageRow> rows = {
        {QStringLiteral("ar"), 156, true, kEditorTitles, false, kEnglishForms},
        {QStringLiteral("de"),
         155,
         true,
         {QStringLiteral("btnOk"), QStringLiteral("faqTitle"), QStringLiteral("homeLinkHistoryTitle"),
          QStringLiteral("sidebarNavigation")},
         true,
         kEnglishForms},
        {QStringLiteral("es"), 158, true, {QStringLiteral("settingsGeneralTitle")}, true, kEnglishForms},
        {QStringLiteral("fi"), 155, true, with(kEditorTitles, {QStringLiteral("btnOk")}), false,
         kEnglishForms},
        {QStringLiteral("fr"),
         156,
         true,
         {QStringLiteral("btnOk"), QStringLiteral("faqTitle"), QStringLiteral("sidebarNavigation")},
         true,
         kEnglishForms},
        {QStringLiteral("hi"), 156, true, kEditorTitles, false, kEnglishForms},
        // The version label is the same fixed text in every language, Indonesian included.
        {QStringLiteral("id"),
         216,
         false,
         {QStringLiteral("btnOk"), QStringLiteral("drawerVersion"), QStringLiteral("editorTitleAudio"),
          QStringLiteral("editorTitleVideo"), QStringLiteral("faqTitle"), QStringLiteral("historyEdit"),
          QStringLiteral("homeLinkHistoryTitle")},
         true,
         {QStringLiteral("Belum ada item"), QStringLiteral("1 item"), QStringLiteral("{count} item")}},
        {QStringLiteral("it"),
         155,
         true,
         {QStringLiteral("btnOk"), QStringLiteral("faqTitle"), QStringLiteral("homeLinkHistoryTitle"),
          QStringLiteral("navHome")},
         true,
         kEnglishForms},
        {QStringLiteral("ja"),
         221,
         false,
         {QStringLiteral("btnOk"), QStringLiteral("drawerVersion")},
         true,
         {QStringLiteral("アイテムなし"), QStringLiteral("1件のアイテム"),
          QStringLiteral("{count}件のアイテム")}},
        {QStringLiteral("ko"),
         222,
         false,
         {QStringLiteral("drawerVersion")},
         true,
         {QStringLiteral("항목 없음"), QStringLiteral("항목 1개"), QStringLiteral("항목 {count}개")}},
        {QStringLiteral("nl"), 151, true,
         with(kEditorTitles, {QStringLiteral("btnOk"), QStringLiteral("homeDownloadFormat"),
                              QStringLiteral("homeInputTitle"), QStringLiteral("homeLinkHistoryTitle"),
                              QStringLiteral("navHome")}),
         false, kEnglishForms},
        {QStringLiteral("pl"), 153, true,
         with(kEditorTitles,
              {QStringLiteral("btnOk"), QStringLiteral("faqTitle"), QStringLiteral("homeLinkHistoryTitle")}),
         false, kEnglishForms},
        {QStringLiteral("pt"),
         157,
         true,
         {QStringLiteral("btnOk"), QStringLiteral("homeLinkHistoryTitle")},
         true,
         kEnglishForms},
        {QStringLiteral("ru"), 156, true, kEditorTitles, false, kEnglishForms},
        {QStringLiteral("sv"), 154, true,
         with(kEditorTitles, {QStringLiteral("btnOk"), QStringLiteral("faqTitle")}), false, kEnglishForms},
        {QStringLiteral("th"), 156, true, kEditorTitles, false, kEnglishForms},
        {QStringLiteral("tr"), 156, true, kEditorTitles, false, kEnglishForms},
        {QStringLiteral("vi"), 156, true, kEditorTitles, false, kEnglishForms},
        {QStringLiteral("zh"),
         222,
         false,
         {QStringLiteral("drawerVersion")},
         true,
         {QStringLiteral("无项目"), QStringLiteral("1个项目"), QStringLiteral("{count}个项目")}},
    };
    return rows;
}

const LanguageRow& language(const QString& code) {
    // A linear search; the first row with a matching code wins.
    for (const LanguageRow& row : languages()) {
        if (row.code == code) {
            return row;
        }
    }
    // qFatal ends the process, so an unlisted code can never return.
    qFatal("unknown language %s", qPrintable(code));
}

QSet<QString> expectedEnglishKeys(const LanguageRow& row) {
    // Starts from the row's own keys and then adds the common list when the flag is set.
    QSet<QString> keys(row.englishKeys.begin(), row.englishKeys.end());
    if (row.usesCommonList) {
        keys.unite(QSet<QString>(kCommonEnglishKeys.begin(), kCommonEnglishKeys.end()));
    }
    // The deleted-folder notice goes with the delete-folder question.
    if (keys.contains(kFolderDeleteKey)) {
        keys.insert(kFolderDeletedKey);
    }
    return keys;
}

// What a generated table answers for a key, called with `argument` when the key has a parameter.
QString answer(const AppLocalizations& table, const QString& key, const QVariant& argument = {}) {
    for (const MessageCatalogueEntry& entry : messageCatalogueEntries()) {
        if (key != QLatin1String(entry.key)) {
            continue;
        }
        switch (entry.kind) {
            case MessageCatalogueEntry::Kind::Plain:
                return (table.*entry.plain)();
            case MessageCatalogueEntry::Kind::Text:
                return (table.*entry.withText)(argument.toString());
            case MessageCatalogueEntry::Kind::Integer:
            // Integer and plural entries both use the integer member, so a plural key is answered
            // for the count given.
            case MessageCatalogueEntry::Kind::Plural:
                return (table.*entry.withInteger)(argument.toInt());
        }
    }
    // A key not in the catalogue ends the process instead of returning a text.
    qFatal("unknown key %s", qPrintable(key));
}

// The one placeholder name of an English text, if it has one.
QString placeholderOf(const QString& text) {
    // Built once and reused. Only a word-character name in single braces counts as a placeholder.
    static const QRegularExpression placeholder(QStringLiteral(R"(\{(\w+)\})"));
    // Returns the first name found, or an empty string when the text holds no placeholder.
    return placeholder.match(text).captured(1);
}

void addLanguageRows() {
    // Shared by every test that needs one row per language listed in languages().
    QTest::addColumn<QString>("code");
    for (const LanguageRow& row : languages()) {
        QTest::newRow(qPrintable(row.code)) << row.code;
    }
}

}  // namespace

class TranslationsTest : public QObject {
    Q_OBJECT

    Table english_;
    // Holds one parsed message file per language code, filled once in initTestCase.
    std::map<QString, Table> tables_;

    // Uses at(), so a code never loaded throws instead of inserting an empty table.
    const Table& table(const QString& code) { return tables_.at(code); }

private Q_SLOTS:
    // If a check here fails, QTest runs none of the test functions. Every later test can therefore
    // assume all the tables were loaded.
    void initTestCase() {
        QString error;
        std::optional<Table> english = loadTable(QStringLiteral("en"), &error);
        QVERIFY2(english, qPrintable(error));
        english_ = std::move(*english);
        // The English locale marker is removed, so english_ holds only message keys. This is why
        // the count is 223 and why it drives every per-key loop.
        english_.erase(QStringLiteral("@@locale"));
        QCOMPARE(english_.size(), size_t(223));
        for (const LanguageRow& row : languages()) {
            std::optional<Table> loaded = loadTable(row.code, &error);
            QVERIFY2(loaded, qPrintable(error));
            tables_[row.code] = std::move(*loaded);
        }
    }

    void everyTableAnswersEveryKey_data() { addLanguageRows(); }
    void everyTableAnswersEveryKey() {
        QFETCH(QString, code);
        // A copy, because the locale marker is erased before the key comparison.
        Table texts = table(code);
        QCOMPARE(texts[QStringLiteral("@@locale")], code);
        texts.erase(QStringLiteral("@@locale"));
        for (const auto& [key, english] : english_) {
            QVERIFY2(texts.contains(key), qPrintable(key + QStringLiteral(" is missing")));
            // Text made only of whitespace counts as empty.
            QVERIFY2(!texts.at(key).trimmed().isEmpty(), qPrintable(key + QStringLiteral(" is empty")));
        }
        // The reverse pass rejects keys that English does not have, so each table has exactly the
        // English key set.
        for (const auto& [key, text] : texts) {
            QVERIFY2(english_.contains(key), qPrintable(key + QStringLiteral(" is not an English key")));
        }
    }

    // A key meant to stay English answers exactly the English text; every other key has a text
    // of its own language.
    void englishTextsExactlyWhereExpected_data() { addLanguageRows(); }
    void englishTextsExactlyWhereExpected() {
        QFETCH(QString, code);
        const LanguageRow& row = language(code);
        const QSet<QString> expected = expectedEnglishKeys(row);
        int own = 0;
        // The loop walks the English keys. A text counts as English when it matches the English
        // text exactly.
        for (const auto& [key, english] : english_) {
            const bool isEnglish = table(code).at(key) == english;
            if (expected.contains(key)) {
                QVERIFY2(isEnglish, qPrintable(key + QStringLiteral(" should keep the English text")));
            } else {
                // Such a key counts as a text of the table's own language only when it differs
                // from the English text.
                QVERIFY2(!isEnglish, qPrintable(key + QStringLiteral(" is still English: ") + english));
                ++own;
            }
        }
        QCOMPARE(own, row.ownTexts);
        // The number of keys that stayed English must equal the size of the expected set. This
        // catches a listed key that is not an English key at all, which the loop never visits.
        QCOMPARE(int(english_.size()) - own, int(expected.size()));
    }

    // Each parametrised text holds its parameter exactly once and no other placeholder.
    void parametersKeptOnce_data() { addLanguageRows(); }
    void parametersKeptOnce() {
        QFETCH(QString, code);
        int parametrised = 0;
        for (const auto& [key, english] : english_) {
            // The plural key is skipped because its branches hold braces of their own.
            if (key == kPluralKey) {
                continue;
            }
            const QString name = placeholderOf(english);
            if (name.isEmpty()) {
                // An English text without a placeholder must not gain a brace in translation.
                QVERIFY2(!table(code).at(key).contains(u'{'), qPrintable(key));
                continue;
            }
            ++parametrised;
            const QString placeholder = u'{' + name + u'}';
            QString text = table(code).at(key);
            QVERIFY2(text.count(placeholder) == 1, qPrintable(key + QStringLiteral(": ") + text));
            // After the single placeholder is removed, any brace left over is a stray or
            // misspelled placeholder. For example, a "{nme}" typo fails here.
            text.remove(placeholder);
            QVERIFY2(!text.contains(u'{') && !text.contains(u'}'),
                     qPrintable(key + QStringLiteral(": ") + text));
        }
        // This is the number of parametrised English texts, the plural key excluded. Adding or
        // removing one means changing this count.
        QCOMPARE(parametrised, 24);
    }

    // The generated tables choose the form by the count alone: 0 and 1 have forms of their own,
    // every other count takes the general form, whatever the language's grammar says.
    void pluralFormsOfEachTable_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        for (const LanguageRow& row : languages()) {
            for (int count : {0, 1, 2, 5, 21, 1000}) {
                // Chooses the form by count alone: 0 gives zero, 1 gives one, and 2, 5, 21 and
                // 1000 give other. For example, ru with 21 expects "21 items".
                QString expected = count == 0 ? row.forms.zero : count == 1 ? row.forms.one : row.forms.other;
                expected.replace(QStringLiteral("{count}"), QString::number(count));
                // Rows are named like "ko 21", giving one row per language and count.
                QTest::addRow("%s %d", qPrintable(row.code), count) << row.code << count << expected;
            }
        }
    }
    void pluralFormsOfEachTable() {
        QFETCH(QString, code);
        QFETCH(int, count);
        QFETCH(QString, expected);
        // Checks the generated table rather than the message file, so it shows what the
        // application actually displays.
        QCOMPARE(lookupAppLocalizations(code)->historyFolderItemsCount(count), expected);
    }

    void generatedTextsComeOutExactly_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<QString>("expected");
        // This builds one row. A plain key passes an empty QVariant, which answer never reads.
        const auto row = [](const char* name, const char* code, const char* key, const QVariant& argument,
                            const QString& expected) {
            QTest::newRow(name) << QString::fromLatin1(code) << QString::fromLatin1(key) << argument
                                << expected;
        };
        row("id zero items", "id", "historyFolderItemsCount", 0, QStringLiteral("Belum ada item"));
        // Indonesian keeps "item" for every count above one, as its "other" form has no plural
        // ending.
        row("id five items have no plural ending", "id", "historyFolderItemsCount", 5,
            QStringLiteral("5 item"));
        row("ko one item", "ko", "historyFolderItemsCount", 1, QStringLiteral("항목 1개"));
        // Korean places the number inside the counter phrase. The count 21 uses the same form as
        // any count other than 0 and 1.
        row("ko twenty-one items", "ko", "historyFolderItemsCount", 21, QStringLiteral("항목 21개"));
        // Russian falls back to the English forms, so 21 reads "21 items" without any Russian
        // plural rule.
        row("ru twenty-one items", "ru", "historyFolderItemsCount", 21, QStringLiteral("21 items"));
        row("de export", "de", "editorExport", {}, QStringLiteral("Exportieren"));
        row("de exporting stays English", "de", "editorExporting", {}, QStringLiteral("Exporting..."));
        row("ru cancel", "ru", "btnCancel", {}, QStringLiteral("Отмена"));
        row("ru editor back stays English", "ru", "editorBack", {}, QStringLiteral("Cancel"));
        row("de download format", "de", "homeDownloadFormat", QStringLiteral("1080p"),
            QStringLiteral("1080p herunterladen"));
        row("ja download format", "ja", "homeDownloadFormat", QStringLiteral("MP3 320kbps"),
            QStringLiteral("MP3 320kbps をダウンロード"));
        row("tr output format", "tr", "galleryChooseOutputFormatFor", QStringLiteral("video"),
            QStringLiteral("video için çıktı formatı seçin."));
        row("zh selected count", "zh", "desktopHeaderSelectedCount", 3, QStringLiteral("已选择 3 项"));
        row("vi selected count", "vi", "desktopHeaderSelectedCount", 0, QStringLiteral("Đã chọn 0"));
        // The count 1000 is inserted without a digit separator.
        row("ko delete items without grouping", "ko", "historyDeleteItemsMessage", 1000,
            QStringLiteral("선택한 1000개 항목을 삭제하시겠습니까?"));
        row("ja delete folder", "ja", "historyFolderDeleteMessage", QStringLiteral("Trips"),
            QStringLiteral("「Trips」を削除してもよろしいですか？中のアイテムは削除されませんが、"
                           "このフォルダからは外されます。"));
        row("de delete folder stays English", "de", "historyFolderDeleteMessage", QStringLiteral("Trips"),
            QStringLiteral("Are you sure you want to delete \"Trips\"? Items inside will not be deleted, "
                           "but will be removed from this folder."));
        row("de deleted folder stays English", "de", "historyFolderDeletedMessage", QStringLiteral("Trips"),
            QStringLiteral("Folder \"Trips\" deleted"));
    }
    void generatedTextsComeOutExactly() {
        QFETCH(QString, code);
        QFETCH(QString, key);
        QFETCH(QVariant, argument);
        QFETCH(QString, expected);
        // Dereferences the looked-up table and goes through the catalogue entry, so each key is
        // called by the member its entry names.
        QCOMPARE(answer(*lookupAppLocalizations(code), key, argument), expected);
    }

    void editorBackAgainstCancel_data() { addLanguageRows(); }
    void editorBackAgainstCancel() {
        QFETCH(QString, code);
        const QString cancel = table(code).at(QStringLiteral("btnCancel"));
        const QString back = table(code).at(QStringLiteral("editorBack"));
        // btnCancel is expected to be translated in every language row, whichever way editorBack
        // goes.
        QVERIFY(cancel != QStringLiteral("Cancel"));
        // The flag from the row decides whether editorBack must equal the translated cancel or
        // stay the English "Cancel".
        if (language(code).editorBackSharesCancel) {
            QCOMPARE(back, cancel);
        } else {
            QCOMPARE(back, QStringLiteral("Cancel"));
        }
    }

    void fixedProductTexts_data() { addLanguageRows(); }
    void fixedProductTexts() {
        QFETCH(QString, code);
        const auto texts = lookupAppLocalizations(code);
        QCOMPARE(texts->localeName(), code);
        // The version label is one fixed text everywhere. This matches drawerVersion being an
        // expected English key in every row, through the common list or by name.
        QCOMPARE(texts->drawerVersion(), QStringLiteral("Version 1.0.1"));
        // Each language's first question must contain the product name unchanged.
        QVERIFY(texts->faqQuestion1().contains(QStringLiteral("Klipvane")));
    }
};

QTEST_GUILESS_MAIN(TranslationsTest)
#include "tst_translations.moc"
