/*
 * Checks the generated localisations. It covers the list of supported codes, the catalogue's size
 * and kinds, and how locale names and QLocale values are matched to a table or refused with
 * LocalizationError. It also covers English plurals, parameter substitution and LocaleController
 * switching. Rows for languages whose table has not been generated are skipped through hasTable.
 * localeController expects no locale to have been set through the controller yet, and none of the
 * other tests touches the controller.
 */
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include "l10n/app_localizations.h"
#include "l10n/app_localizations_tables.h"
#include "l10n/locale_controller.h"
#include "l10n/message_catalogue_entry.h"

namespace {

// The fixed head of the error for an unsupported locale; the locale itself follows it in double
// quotes.
const QString kUnsupportedPrefix =
    QStringLiteral("AppLocalizations.delegate failed to load unsupported locale ");
const QString kToolSentence =
    QStringLiteral(". This is likely an issue with the localizations generation tool.");

// The table factory returns null for a code that has no generated table.
bool hasTable(const QString& code) {
    return createAppLocalizationsTable(code) != nullptr;
}

}  // namespace

class TestAppLocalizations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void supportedLanguageCodes();
    void catalogueShape();
    void lookupByText_data();
    void lookupByText();
    void lookupByLocale_data();
    void lookupByLocale();
    void unsupportedLocaleMessage();
    void delegate();
    void pluralEnglish_data();
    void pluralEnglish();
    void parameters_data();
    void parameters();
    void integersAreAsciiDigits();
    void localeController();
};

void TestAppLocalizations::supportedLanguageCodes() {
    QCOMPARE(AppLocalizations::supportedLanguageCodes(),
             QStringList({"ar", "de", "en", "es", "fi", "fr", "hi", "id", "it", "ja",
                          "ko", "nl", "pl", "pt", "ru", "sv", "th", "tr", "vi", "zh"}));
}

void TestAppLocalizations::catalogueShape() {
    const auto entries = messageCatalogueEntries();
    // 223 entries in all: 198 plain, 1 plural and 24 that take an integer or text parameter.
    QCOMPARE(entries.size(), 223u);
    const auto count = [&](MessageCatalogueEntry::Kind kind) {
        return std::count_if(entries.begin(), entries.end(), [&](const auto& e) { return e.kind == kind; });
    };
    QCOMPARE(count(MessageCatalogueEntry::Kind::Plain), 198);
    QCOMPARE(count(MessageCatalogueEntry::Kind::Plural), 1);
    QCOMPARE(count(MessageCatalogueEntry::Kind::Integer) + count(MessageCatalogueEntry::Kind::Text), 24);
}

void TestAppLocalizations::lookupByText_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");  // empty: unsupported

    // Matching is case-sensitive and uses only the language. A region or script is dropped and the
    // legacy code in becomes id, while he, iw, upper-case codes, empty text and full names are
    // refused.
    QTest::newRow("en") << "en"
                        << "en";
    QTest::newRow("pt_BR") << "pt_BR"
                           << "pt";
    QTest::newRow("zh_Hant_TW") << "zh_Hant_TW"
                                << "zh";
    QTest::newRow("zh-TW") << "zh-TW"
                           << "zh";
    QTest::newRow("in_ID") << "in_ID"
                           << "id";
    QTest::newRow("in") << "in"
                        << "id";
    QTest::newRow("he") << "he"
                        << "";
    QTest::newRow("iw") << "iw"
                        << "";
    QTest::newRow("EN") << "EN"
                        << "";
    QTest::newRow("En_US") << "En_US"
                           << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("english") << "english"
                             << "";
}

void TestAppLocalizations::lookupByText() {
    QFETCH(QString, locale);
    QFETCH(QString, expected);

    if (expected.isEmpty()) {
        try {
            lookupAppLocalizations(locale);
            QFAIL("an unsupported locale must not load");
        } catch (const LocalizationError& error) {
            // Only the head is compared: the prefix plus the locale in quotes. For he, that is the
            // prefix length plus 4 characters.
            QCOMPARE(error.message().left(kUnsupportedPrefix.size() + locale.size() + 2),
                     kUnsupportedPrefix + '"' + locale + '"');
        }
        return;
    }
    if (!hasTable(expected))
        QSKIP("the catalogue has no table for this language yet");
    const auto table = lookupAppLocalizations(locale);
    QCOMPARE(table->localeName(), expected);
}

void TestAppLocalizations::lookupByLocale_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");  // empty: unsupported

    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "en";
    QTest::newRow("pt_BR") << QLocale(QLocale::Portuguese, QLocale::Brazil) << "pt";
    QTest::newRow("zh_Hant_TW") << QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan)
                                << "zh";
    QTest::newRow("in_ID") << QLocale(QStringLiteral("in_ID")) << "id";
    QTest::newRow("he") << QLocale(QLocale::Hebrew) << "";
    // The C locale matches no supported language.
    QTest::newRow("C") << QLocale::c() << "";
}

void TestAppLocalizations::lookupByLocale() {
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);

    // isSupported must agree with whether lookup succeeds.
    QCOMPARE(AppLocalizations::delegate().isSupported(locale), !expected.isEmpty());
    if (expected.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(LocalizationError, lookupAppLocalizations(locale));
        return;
    }
    if (!hasTable(expected))
        QSKIP("the catalogue has no table for this language yet");
    QCOMPARE(lookupAppLocalizations(locale)->localeName(), expected);
    QCOMPARE(AppLocalizations::delegate().load(locale)->localeName(), expected);
}

void TestAppLocalizations::unsupportedLocaleMessage() {
    try {
        lookupAppLocalizations(QStringLiteral("he"));
        QFAIL("Hebrew is not supported");
    } catch (const LocalizationError& error) {
        const QString head = kUnsupportedPrefix + QStringLiteral("\"he\"") + kToolSentence;
        QVERIFY2(error.message().startsWith(head), qPrintable(error.message()));
        // One more sentence follows: how to report the problem.
        QVERIFY(error.message().size() > head.size() + 10);
        // what() carries the same text as message(), encoded in UTF-8.
        QCOMPARE(QString::fromUtf8(error.what()), error.message());
    }
    try {
        lookupAppLocalizations(QLocale(QLocale::Hebrew, QLocale::Israel));
        QFAIL("Hebrew is not supported");
    } catch (const LocalizationError& error) {
        // Only the opening quote and he are checked, since a name built from a QLocale may carry
        // more after the language.
        QVERIFY2(error.message().startsWith(kUnsupportedPrefix + QStringLiteral("\"he")),
                 qPrintable(error.message()));
    }
}

void TestAppLocalizations::delegate() {
    const AppLocalizationsDelegate& delegate = AppLocalizations::delegate();
    // delegate() hands out the same instance on every call.
    QCOMPARE(&delegate, &AppLocalizations::delegate());
    // A delegate never asks to reload against itself.
    QVERIFY(!delegate.shouldReload(delegate));
    for (const QString& code : AppLocalizations::supportedLanguageCodes())
        QVERIFY2(delegate.isSupported(QLocale(code)), qPrintable(code));
    const auto table = delegate.load(QLocale(QLocale::English));
    QCOMPARE(table->localeName(), QStringLiteral("en"));
    QCOMPARE(table->btnCancel(), QStringLiteral("Cancel"));
}

void TestAppLocalizations::pluralEnglish_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");

    // In English, 0 has its own text and only 1 is singular; 21, 101 and -1 all take the plural
    // form.
    QTest::newRow("0") << 0 << "No items";
    QTest::newRow("1") << 1 << "1 item";
    QTest::newRow("2") << 2 << "2 items";
    QTest::newRow("21") << 21 << "21 items";
    QTest::newRow("101") << 101 << "101 items";
    QTest::newRow("-1") << -1 << "-1 items";
}

void TestAppLocalizations::pluralEnglish() {
    QFETCH(int, count);
    QFETCH(QString, expected);
    QCOMPARE(lookupAppLocalizations(QStringLiteral("en"))->historyFolderItemsCount(count), expected);
}

void TestAppLocalizations::parameters_data() {
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");

    const auto en = lookupAppLocalizations(QStringLiteral("en"));
    // Values are inserted literally. Braces, percent signs and non-ASCII text in an argument are
    // not read as placeholders or reformatted, and 1000 gets no grouping separator.
    QTest::newRow("count in the middle")
        << en->historyDeleteItemsMessage(3) << "Are you sure you want to delete these 3 items?";
    QTest::newRow("no grouping") << en->historyDeleteItemsMessage(1000)
                                 << "Are you sure you want to delete these 1000 items?";
    QTest::newRow("count first, no plural") << en->desktopHeaderSelectedCount(0) << "0 Selected";
    QTest::newRow("folder name in quotes")
        << en->historyFolderDeleteMessage(QStringLiteral("Trips"))
        << "Are you sure you want to delete \"Trips\"? Items inside will not be deleted, but will be removed "
           "from this folder.";
    QTest::newRow("folder deleted") << en->historyFolderDeletedMessage(QStringLiteral("Trips"))
                                    << "Folder \"Trips\" deleted";
    QTest::newRow("format label") << en->homeDownloadFormat(QStringLiteral("1080p")) << "Download 1080p";
    QTest::newRow("media word") << en->galleryTrimSheetSubtitle(en->galleryMediaLabelVideo())
                                << "Cut video duration.";
    QTest::newRow("label first") << en->galleryCurrentFormatChip(QStringLiteral("MP4")) << "MP4 (Current)";
    QTest::newRow("empty error") << en->editorErrorLoadingVideo(QString()) << "Error loading video: ";
    QTest::newRow("braces kept") << en->homeDownloadFormat(QStringLiteral("{count}")) << "Download {count}";
    QTest::newRow("placeholder of its own kept") << en->historyFolderDeleteMessage(QStringLiteral("{name}"))
                                                 << "Are you sure you want to delete \"{name}\"? Items "
                                                    "inside will not be deleted, but will be removed "
                                                    "from this folder.";
    QTest::newRow("percent kept") << en->galleryErrorExportingMedia(QStringLiteral("%1 %2"))
                                  << "Error exporting media: %1 %2";
    QTest::newRow("unicode kept") << en->gallerySavedToPath(QStringLiteral("/home/ü/写真.mp4"))
                                  << QStringLiteral("Saved to: /home/ü/写真.mp4");
}

void TestAppLocalizations::parameters() {
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void TestAppLocalizations::integersAreAsciiDigits() {
    const QLocale saved;
    // The default locale becomes Arabic (Egypt), whose native digits are not ASCII. It is restored
    // before the comparison, so a failing QCOMPARE cannot leave it changed.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const auto en = lookupAppLocalizations(QStringLiteral("en"));
    const QString text = en->desktopHeaderSelectedCount(1234567);
    QLocale::setDefault(saved);
    QCOMPARE(text, QStringLiteral("1234567 Selected"));
}

void TestAppLocalizations::localeController() {
    // Nothing is loaded before the first locale.
    QVERIFY_THROWS_EXCEPTION(LocalizationError, AppLocalizations::of());
    QCOMPARE(LocaleController::instance().localeCode(), QString());

    LocaleController& controller = LocaleController::instance();
    QSignalSpy changed(&controller, &LocaleController::localeChanged);
    // en_GB is reduced to en, and the signal fires once, carrying the reduced code.
    controller.setLocale(QStringLiteral("en_GB"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("en"));
    QCOMPARE(controller.localeCode(), QStringLiteral("en"));
    QCOMPARE(AppLocalizations::of(this).historyEmptyTitle(), QStringLiteral("No downloads yet"));
    // of() hands back the very table the controller holds.
    QCOMPARE(&AppLocalizations::of(), controller.current().get());

    // The same language again: the table stays, nothing is announced.
    const auto before = controller.current();
    controller.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(controller.current(), before);

    // An unsupported language fails and keeps the current table.
    QVERIFY_THROWS_EXCEPTION(LocalizationError, controller.setLocale(QStringLiteral("he")));
    QCOMPARE(controller.current(), before);
    QCOMPARE(changed.size(), 1);

    const QStringList others = {QStringLiteral("de"), QStringLiteral("ja")};
    for (const QString& code : others) {
        // Languages without a generated table are passed over instead of failing.
        if (!hasTable(code))
            continue;
        controller.setLocale(code);
        QCOMPARE(changed.last().at(0).toString(), code);
        QCOMPARE(AppLocalizations::of().localeName(), code);
    }
}

// Only a QCoreApplication is made; nothing here needs widgets.
QTEST_GUILESS_MAIN(TestAppLocalizations)
#include "tst_app_localizations.moc"
