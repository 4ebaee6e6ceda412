#pragma once

#include <memory>

class AppLocalizations;
class QLocale;

// Loads the catalogue for the locale that the view layer asks for. Stateless: the one instance is
// AppLocalizations::delegate().
class AppLocalizationsDelegate {
public:
    // True exactly when the locale's language is one of the supported ones.
    bool isSupported(const QLocale& locale) const;
    // The table for the locale, made at once (never deferred), so a new language has its texts
    // before anything is drawn. Throws LocalizationError for an unsupported language.
    std::unique_ptr<AppLocalizations> load(const QLocale& locale) const;
    // A table never has to be made again for the same locale.
    bool shouldReload(const AppLocalizationsDelegate& old) const;
};
