/*
 * Maps locale codes to a bare language subtag, picks the requested language from the saved code or
 * the device, resolves it against the catalogue and gives the layout direction.
 */
#include "app/app_locale.h"

#include <QHash>

#include "l10n/app_localizations.h"

QString AppLocale::languageOf(const QString& code) {
    static const QHash<QString, QString> replacements{
        {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    // Stops at the first '_' or '-': "zh-Hant" ends at 2 and gives "zh"; a code without either
    // separator is kept whole.
    qsizetype end = 0;
    while (end < code.size() && code[end] != u'_' && code[end] != u'-') {
        ++end;
    }
    const QString language = code.left(end).trimmed().toLower();
    // Codes that are not in the table come back unchanged.
    return replacements.value(language, language);
}

QString AppLocale::requestedLanguage(const std::optional<QString>& storedCode, const QLocale& device) {
    if (storedCode) {
        return languageOf(*storedCode);
    }
    return languageOf(QLocale::languageToCode(device.language()));
}

QString AppLocale::resolve(const QString& requestedLanguage) {
    // Normalised again, so a full code such as "pt_BR" is accepted too.
    const QString language = languageOf(requestedLanguage);
    if (AppLocalizations::supportedLanguageCodes().contains(language)) {
        return language;
    }
    return QString::fromLatin1(kFallbackLanguage);
}

Qt::LayoutDirection AppLocale::directionFor(const QString& requestedLanguage) {
    static const QStringList rightToLeft{QStringLiteral("ar"), QStringLiteral("fa"), QStringLiteral("he"),
                                         QStringLiteral("ps"), QStringLiteral("ur")};
    return rightToLeft.contains(languageOf(requestedLanguage)) ? Qt::RightToLeft : Qt::LeftToRight;
}
