#pragma once

#include <QLocale>
#include <QString>
#include <optional>

// How the language the application opens with is chosen.
//
// The requested language is the saved "language_code" when there is one, else the device's
// language. The catalogue takes the supported language with that code, English otherwise;
// the layout direction follows the requested language itself.
class AppLocale {
public:
    // The language subtag of a code ("pt_BR", "zh-Hant" give "pt", "zh"), with deprecated
    // codes in their current form ("iw" gives "he", "in" gives "id").
    static QString languageOf(const QString& code);
    static QString requestedLanguage(const std::optional<QString>& storedCode, const QLocale& device);
    // One of the catalogue's languages: the requested one when supported, else "en".
    static QString resolve(const QString& requestedLanguage);
    static Qt::LayoutDirection directionFor(const QString& requestedLanguage);

    static constexpr const char* kFallbackLanguage = "en";
};
