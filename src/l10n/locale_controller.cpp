/*
 * Keeps the current AppLocalizations table for the whole process. Both setLocale overloads get a
 * table, by code from lookupAppLocalizations or by QLocale from the delegate, and pass it to
 * install, which replaces the held table and emits localeChanged.
 */
#include "l10n/locale_controller.h"

#include "l10n/app_localizations.h"

#include <QLocale>

LocaleController::LocaleController(QObject* parent) : QObject(parent) {}

LocaleController::~LocaleController() = default;

LocaleController& LocaleController::instance() {
    static LocaleController controller;
    return controller;
}

QString LocaleController::localeCode() const {
    return m_current ? m_current->localeName() : QString();
}

void LocaleController::setLocale(const QString& locale) {
    install(lookupAppLocalizations(locale));
}

void LocaleController::setLocale(const QLocale& locale) {
    install(AppLocalizations::delegate().load(locale));
}

void LocaleController::install(std::unique_ptr<AppLocalizations> table) {
    // Comparing localeName rather than the requested code means that two codes loading the same
    // table replace nothing and emit no second signal.
    if (m_current && m_current->localeName() == table->localeName())
        return;
    m_current = std::move(table);
    Q_EMIT localeChanged(m_current->localeName());
}
