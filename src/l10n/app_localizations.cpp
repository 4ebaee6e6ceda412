/*
 * Turns a locale, given either as a QLocale or as text, into the message table for its language,
 * and hands out the table the locale controller currently holds. Both lookup entry points reduce
 * the locale to a language code, check it against the supported list and ask the generated factory
 * for a table. Either failure throws LocalizationError. The delegate is one stateless instance
 * that only forwards to these lookups.
 */
#include "l10n/app_localizations.h"

#include "l10n/app_localizations_tables.h"
#include "l10n/locale_controller.h"
#include "l10n/supported_languages.h"

#include <QHash>
#include <QLocale>

namespace {

// The language subtag of a locale given as text ("pt_BR", "zh-Hant-TW"), with obsolete codes
// replaced by their current ones. Case is kept: codes are compared exactly.
QString languageCode(const QString& locale) {
    // Built on the first call. A code that is not in the map passes through unchanged.
    static const QHash<QString, QString> replacements{
        {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    // Scans up to the first '_' or '-'. For example, "iw_IL" stops at index 2, which gives "iw"
    // and then "he". Text with neither separator is taken whole.
    qsizetype end = 0;
    while (end < locale.size() && locale[end] != u'_' && locale[end] != u'-')
        ++end;
    const QString code = locale.left(end);
    return replacements.value(code, code);
}

QString languageCode(const QLocale& locale) {
    // Uses Qt's own code for the language. No replacement table is applied on this path.
    return QLocale::languageToCode(locale.language());
}

QString localeText(const QLocale& locale) {
    // Used only in the error text, with '_' separators so it reads like the text form.
    return locale.bcp47Name().replace(u'-', u'_');
}

bool isSupportedCode(const QString& code) {
    return AppLocalizations::supportedLanguageCodes().contains(code);
}

std::unique_ptr<AppLocalizations> lookup(const QString& code, const QString& text) {
    std::unique_ptr<AppLocalizations> table;
    // The factory is asked only for a supported code. A nullptr from it is handled the same way as
    // an unsupported code.
    if (isSupportedCode(code))
        table = createAppLocalizationsTable(code);
    if (!table) {
        throw LocalizationError(
            QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"") + text +
            QStringLiteral(
                "\". This is likely an issue with the localizations generation tool. Please report "
                "the problem together with a sample app that reproduces it and the configuration "
                "that was given to the generator."));
    }
    return table;
}

}  // namespace

AppLocalizations::AppLocalizations(QString localeName) : m_localeName(std::move(localeName)) {}

AppLocalizations::~AppLocalizations() = default;

// The context is ignored. The result always comes from the controller's current table, and the
// call throws while none is set.
const AppLocalizations& AppLocalizations::of(const QObject* context) {
    Q_UNUSED(context);
    const auto current = LocaleController::instance().current();
    if (!current) {
        throw LocalizationError(
            QStringLiteral("No message catalogue is loaded: a locale must be set before texts are read."));
    }
    // The controller keeps the table alive until the locale changes; views read their texts again then.
    return *current;
}

const AppLocalizationsDelegate& AppLocalizations::delegate() {
    static const AppLocalizationsDelegate instance;
    return instance;
}

const QStringList& AppLocalizations::supportedLanguageCodes() {
    // Converted from the generated list once, keeping its order.
    static const QStringList codes = [] {
        QStringList list;
        for (const std::string_view code : kSupportedLanguageCodes)
            list << QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size()));
        return list;
    }();
    return codes;
}

// Only 0 and 1 get their own forms. Every other count, negatives included, is Other; for example,
// 2 and -1 both give Other.
AppLocalizations::PluralForm AppLocalizations::pluralForm(int count) {
    if (count == 0)
        return PluralForm::Zero;
    if (count == 1)
        return PluralForm::One;
    return PluralForm::Other;
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QLocale& locale) {
    return lookup(languageCode(locale), localeText(locale));
}

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const QString& locale) {
    return lookup(languageCode(locale), locale);
}

// Reduces the locale to the same code that load uses.
bool AppLocalizationsDelegate::isSupported(const QLocale& locale) const {
    return isSupportedCode(languageCode(locale));
}

std::unique_ptr<AppLocalizations> AppLocalizationsDelegate::load(const QLocale& locale) const {
    return lookupAppLocalizations(locale);
}

// Always false, whatever `old` holds.
bool AppLocalizationsDelegate::shouldReload(const AppLocalizationsDelegate& old) const {
    Q_UNUSED(old);
    return false;
}
