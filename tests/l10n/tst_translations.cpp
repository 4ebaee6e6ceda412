// Checks the 19 translated message tables (src/l10n/arb/app_<code>.arb) against the English
// catalogue: which keys keep the English text, the fixed rows, parameters and plural forms.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <map>
#include <optional>

namespace {

using Table = std::map<QString, QString>;

QString arbPath(const QString& code) {
    return QStringLiteral(KLIPVANE_SOURCE_DIR "/src/l10n/arb/app_%1.arb").arg(code);
}

// Reads one table. The locale marker is kept under "@@locale"; "@key" metadata is skipped.
std::optional<Table> loadTable(const QString& code, QString* error) {
    QFile file(arbPath(code));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open ") + file.fileName();
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        *error = file.fileName() + QStringLiteral(": ") + parseError.errorString();
        return std::nullopt;
    }
    Table table;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key().startsWith(u'@') && it.key() != QStringLiteral("@@locale")) {
            continue;
        }
        if (!it.value().isString()) {
            *error =
                file.fileName() + QStringLiteral(": value of ") + it.key() + QStringLiteral(" is no text");
            return std::nullopt;
        }
        table[it.key()] = it.value().toString();
    }
    return table;
}

const QString kPluralKey = QStringLiteral("historyFolderItemsCount");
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

const QStringList kEditorTitles = {QStringLiteral("editorBack"), QStringLiteral("editorTitleAudio"),
                                   QStringLiteral("editorTitleVideo")};

struct PluralForms {
    QString zero;
    QString one;
    QString other;  // "{count}" marks the number
};

const PluralForms kEnglishForms{QStringLiteral("No items"), QStringLiteral("1 item"),
                                QStringLiteral("{count} items")};

struct LanguageRow {
    QString code;
    int ownTexts;         // keys whose text differs from English
    bool usesCommonList;  // the common English keys plus `englishKeys`, else exactly `englishKeys`
    QStringList englishKeys;
    bool editorBackSharesCancel;  // editorBack has btnCancel's own text, else it stays English
    PluralForms forms;
};

QStringList with(QStringList list, const QStringList& more) {
    list += more;
    return list;
}

const QList<LanguageRow>& languages() {
    static const QList<LanguageRow> rows = {
        {QStringLiteral("ar"), 143, true, kEditorTitles, false, kEnglishForms},
        {QStringLiteral("de"),
         143,
         true,
         {QStringLiteral("faqTitle"), QStringLiteral("homeLinkHistoryTitle"),
          QStringLiteral("sidebarNavigation")},
         true,
         kEnglishForms},
        {QStringLiteral("es"), 145, true, {QStringLiteral("settingsGeneralTitle")}, true, kEnglishForms},
        {QStringLiteral("fi"), 143, true, kEditorTitles, false, kEnglishForms},
        {QStringLiteral("fr"),
         144,
         true,
         {QStringLiteral("faqTitle"), QStringLiteral("sidebarNavigation")},
         true,
         kEnglishForms},
        {QStringLiteral("hi"), 143, true, kEditorTitles, false, kEnglishForms},
        // The version label is the same fixed text in every language, Indonesian included.
        {QStringLiteral("id"),
         204,
         false,
         {QStringLiteral("drawerVersion"), QStringLiteral("editorTitleAudio"),
          QStringLiteral("editorTitleVideo"), QStringLiteral("faqTitle"), QStringLiteral("historyEdit"),
          QStringLiteral("homeLinkHistoryTitle")},
         true,
         {QStringLiteral("Belum ada item"), QStringLiteral("1 item"), QStringLiteral("{count} item")}},
        {QStringLiteral("it"),
         143,
         true,
         {QStringLiteral("faqTitle"), QStringLiteral("homeLinkHistoryTitle"), QStringLiteral("navHome")},
         true,
         kEnglishForms},
        {QStringLiteral("ja"),
         209,
         false,
         {QStringLiteral("drawerVersion")},
         true,
         {QStringLiteral("アイテムなし"), QStringLiteral("1件のアイテム"),
          QStringLiteral("{count}件のアイテム")}},
        {QStringLiteral("ko"),
         209,
         false,
         {QStringLiteral("drawerVersion")},
         true,
         {QStringLiteral("항목 없음"), QStringLiteral("항목 1개"), QStringLiteral("항목 {count}개")}},
        {QStringLiteral("nl"), 139, true,
         with(kEditorTitles, {QStringLiteral("homeDownloadFormat"), QStringLiteral("homeInputTitle"),
                              QStringLiteral("homeLinkHistoryTitle"), QStringLiteral("navHome")}),
         false, kEnglishForms},
        {QStringLiteral("pl"), 141, true,
         with(kEditorTitles, {QStringLiteral("faqTitle"), QStringLiteral("homeLinkHistoryTitle")}), false,
         kEnglishForms},
        {QStringLiteral("pt"), 145, true, {QStringLiteral("homeLinkHistoryTitle")}, true, kEnglishForms},
        {QStringLiteral("ru"), 143, true, kEditorTitles, false, kEnglishForms},
        {QStringLiteral("sv"), 142, true, with(kEditorTitles, {QStringLiteral("faqTitle")}), false,
         kEnglishForms},
        {QStringLiteral("th"), 143, true, kEditorTitles, false, kEnglishForms},
        {QStringLiteral("tr"), 143, true, kEditorTitles, false, kEnglishForms},
        {QStringLiteral("vi"), 143, true, kEditorTitles, false, kEnglishForms},
        {QStringLiteral("zh"),
         209,
         false,
         {QStringLiteral("drawerVersion")},
         true,
         {QStringLiteral("无项目"), QStringLiteral("1个项目"), QStringLiteral("{count}个项目")}},
    };
    return rows;
}

const LanguageRow& language(const QString& code) {
    for (const LanguageRow& row : languages()) {
        if (row.code == code) {
            return row;
        }
    }
    qFatal("unknown language %s", qPrintable(code));
}

QSet<QString> expectedEnglishKeys(const LanguageRow& row) {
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

// The selectors and bodies of "{count, plural, =0{...} =1{...} other{...}}".
std::optional<std::map<QString, QString>> parsePlural(const QString& text) {
    static const QRegularExpression head(QStringLiteral(R"(^\{\s*count\s*,\s*plural\s*,)"));
    const QRegularExpressionMatch match = head.match(text);
    if (!match.hasMatch() || !text.endsWith(u'}')) {
        return std::nullopt;
    }
    std::map<QString, QString> forms;
    qsizetype pos = match.capturedEnd();
    const qsizetype end = text.size() - 1;
    while (true) {
        while (pos < end && text[pos].isSpace()) {
            ++pos;
        }
        if (pos == end) {
            return forms;
        }
        const qsizetype open = text.indexOf(u'{', pos);
        if (open < 0 || open >= end) {
            return std::nullopt;
        }
        const QString selector = text.mid(pos, open - pos).trimmed();
        int depth = 0;
        qsizetype close = open;
        for (; close < end; ++close) {
            if (text[close] == u'{') {
                ++depth;
            } else if (text[close] == u'}' && --depth == 0) {
                break;
            }
        }
        if (close >= end || selector.isEmpty() || forms.contains(selector)) {
            return std::nullopt;
        }
        forms[selector] = text.mid(open + 1, close - open - 1);
        pos = close + 1;
    }
}

// The text the plural message gives for a count: 0 and 1 have forms of their own, every
// other count takes the general form with the number in plain decimal.
QString pluralText(const std::map<QString, QString>& forms, int count) {
    const QString selector = count == 0   ? QStringLiteral("=0")
                             : count == 1 ? QStringLiteral("=1")
                                          : QStringLiteral("other");
    QString text = forms.at(selector);
    return text.replace(QStringLiteral("{count}"), QString::number(count));
}

// The one placeholder name of an English text, if it has one.
QString placeholderOf(const QString& text) {
    static const QRegularExpression placeholder(QStringLiteral(R"(\{(\w+)\})"));
    return placeholder.match(text).captured(1);
}

void addLanguageRows() {
    QTest::addColumn<QString>("code");
    for (const LanguageRow& row : languages()) {
        QTest::newRow(qPrintable(row.code)) << row.code;
    }
}

}  // namespace

class TranslationsTest : public QObject {
    Q_OBJECT

    Table english_;
    std::map<QString, Table> tables_;

    const Table& table(const QString& code) { return tables_.at(code); }

private Q_SLOTS:
    void initTestCase() {
        QString error;
        std::optional<Table> english = loadTable(QStringLiteral("en"), &error);
        QVERIFY2(english, qPrintable(error));
        english_ = std::move(*english);
        english_.erase(QStringLiteral("@@locale"));
        QCOMPARE(english_.size(), size_t(210));
        for (const LanguageRow& row : languages()) {
            std::optional<Table> loaded = loadTable(row.code, &error);
            QVERIFY2(loaded, qPrintable(error));
            tables_[row.code] = std::move(*loaded);
        }
    }

    void everyTableAnswersEveryKey_data() { addLanguageRows(); }
    void everyTableAnswersEveryKey() {
        QFETCH(QString, code);
        Table texts = table(code);
        QCOMPARE(texts[QStringLiteral("@@locale")], code);
        texts.erase(QStringLiteral("@@locale"));
        for (const auto& [key, english] : english_) {
            QVERIFY2(texts.contains(key), qPrintable(key + QStringLiteral(" is missing")));
            QVERIFY2(!texts.at(key).trimmed().isEmpty(), qPrintable(key + QStringLiteral(" is empty")));
        }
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
        for (const auto& [key, english] : english_) {
            const bool isEnglish = table(code).at(key) == english;
            if (expected.contains(key)) {
                QVERIFY2(isEnglish, qPrintable(key + QStringLiteral(" should keep the English text")));
            } else {
                QVERIFY2(!isEnglish, qPrintable(key + QStringLiteral(" is still English: ") + english));
                ++own;
            }
        }
        QCOMPARE(own, row.ownTexts);
        QCOMPARE(int(english_.size()) - own, int(expected.size()));
    }

    void quotedRowsUsedExactly_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("de download format") << QStringLiteral("de") << QStringLiteral("homeDownloadFormat")
                                            << QStringLiteral("{format} herunterladen");
        QTest::newRow("ja download format") << QStringLiteral("ja") << QStringLiteral("homeDownloadFormat")
                                            << QStringLiteral("{format} をダウンロード");
        QTest::newRow("tr output format")
            << QStringLiteral("tr") << QStringLiteral("galleryChooseOutputFormatFor")
            << QStringLiteral("{media} için çıktı formatı seçin.");
        QTest::newRow("zh selected count")
            << QStringLiteral("zh") << QStringLiteral("desktopHeaderSelectedCount")
            << QStringLiteral("已选择 {count} 项");
        QTest::newRow("vi selected count")
            << QStringLiteral("vi") << QStringLiteral("desktopHeaderSelectedCount")
            << QStringLiteral("Đã chọn {count}");
        QTest::newRow("ko delete items")
            << QStringLiteral("ko") << QStringLiteral("historyDeleteItemsMessage")
            << QStringLiteral("선택한 {count}개 항목을 삭제하시겠습니까?");
        QTest::newRow("ja delete folder")
            << QStringLiteral("ja") << QStringLiteral("historyFolderDeleteMessage")
            << QStringLiteral(
                   "「{name}"
                   "」を削除してもよろしいですか？中のアイテムは削除されませんが、このフォルダからは外されま"
                   "す。");
        QTest::newRow("de export") << QStringLiteral("de") << QStringLiteral("editorExport")
                                   << QStringLiteral("Exportieren");
        QTest::newRow("de exporting stays English")
            << QStringLiteral("de") << QStringLiteral("editorExporting") << QStringLiteral("Exporting...");
        QTest::newRow("ru cancel") << QStringLiteral("ru") << QStringLiteral("btnCancel")
                                   << QStringLiteral("Отмена");
        QTest::newRow("ru editor back stays English")
            << QStringLiteral("ru") << QStringLiteral("editorBack") << QStringLiteral("Cancel");
    }
    void quotedRowsUsedExactly() {
        QFETCH(QString, code);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QCOMPARE(table(code).at(key), text);
    }

    // Each parametrised text holds its parameter exactly once and no other placeholder.
    void parametersKeptOnce_data() { addLanguageRows(); }
    void parametersKeptOnce() {
        QFETCH(QString, code);
        int parametrised = 0;
        for (const auto& [key, english] : english_) {
            if (key == kPluralKey) {
                continue;
            }
            const QString name = placeholderOf(english);
            if (name.isEmpty()) {
                QVERIFY2(!table(code).at(key).contains(u'{'), qPrintable(key));
                continue;
            }
            ++parametrised;
            const QString placeholder = u'{' + name + u'}';
            QString text = table(code).at(key);
            QVERIFY2(text.count(placeholder) == 1, qPrintable(key + QStringLiteral(": ") + text));
            text.remove(placeholder);
            QVERIFY2(!text.contains(u'{') && !text.contains(u'}'),
                     qPrintable(key + QStringLiteral(": ") + text));
        }
        QCOMPARE(parametrised, 23);
    }

    void pluralFormsOfEachTable_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        for (const LanguageRow& row : languages()) {
            for (int count : {0, 1, 2, 5, 21, 1000}) {
                QString expected = count == 0 ? row.forms.zero : count == 1 ? row.forms.one : row.forms.other;
                expected.replace(QStringLiteral("{count}"), QString::number(count));
                QTest::addRow("%s %d", qPrintable(row.code), count) << row.code << count << expected;
            }
        }
    }
    void pluralFormsOfEachTable() {
        QFETCH(QString, code);
        QFETCH(int, count);
        QFETCH(QString, expected);
        const std::optional<std::map<QString, QString>> forms = parsePlural(table(code).at(kPluralKey));
        QVERIFY2(forms, qPrintable(table(code).at(kPluralKey)));
        QCOMPARE(forms->size(), size_t(3));
        QVERIFY(forms->contains(QStringLiteral("=0")) && forms->contains(QStringLiteral("=1")) &&
                forms->contains(QStringLiteral("other")));
        QCOMPARE(pluralText(*forms, count), expected);
    }

    void pluralEdgeCases_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("id zero") << QStringLiteral("id") << 0 << QStringLiteral("Belum ada item");
        QTest::newRow("id five has no plural ending")
            << QStringLiteral("id") << 5 << QStringLiteral("5 item");
        QTest::newRow("ko one") << QStringLiteral("ko") << 1 << QStringLiteral("항목 1개");
        QTest::newRow("ko twenty-one") << QStringLiteral("ko") << 21 << QStringLiteral("항목 21개");
        QTest::newRow("ru twenty-one takes the general form")
            << QStringLiteral("ru") << 21 << QStringLiteral("21 items");
    }
    void pluralEdgeCases() {
        QFETCH(QString, code);
        QFETCH(int, count);
        QFETCH(QString, expected);
        const std::optional<std::map<QString, QString>> forms = parsePlural(table(code).at(kPluralKey));
        QVERIFY(forms);
        QCOMPARE(pluralText(*forms, count), expected);
    }

    void editorBackAgainstCancel_data() { addLanguageRows(); }
    void editorBackAgainstCancel() {
        QFETCH(QString, code);
        const QString cancel = table(code).at(QStringLiteral("btnCancel"));
        const QString back = table(code).at(QStringLiteral("editorBack"));
        QVERIFY(cancel != QStringLiteral("Cancel"));
        if (language(code).editorBackSharesCancel) {
            QCOMPARE(back, cancel);
        } else {
            QCOMPARE(back, QStringLiteral("Cancel"));
        }
    }

    void fixedProductTexts_data() { addLanguageRows(); }
    void fixedProductTexts() {
        QFETCH(QString, code);
        QCOMPARE(table(code).at(QStringLiteral("drawerVersion")), QStringLiteral("Version 1.0.1"));
        QVERIFY(table(code).at(QStringLiteral("faqQuestion1")).contains(QStringLiteral("Klipvane")));
    }
};

QTEST_GUILESS_MAIN(TranslationsTest)
#include "tst_translations.moc"
