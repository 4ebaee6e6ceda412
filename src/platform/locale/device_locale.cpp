/*
 * Returns the override when one is set, else the system's first UI language;
 * setOverride(std::nullopt) goes back to the system lookup.
 */
#include "platform/locale/device_locale.h"

#include <QStringList>

namespace {
std::optional<QLocale>& overridden() {
    static std::optional<QLocale> locale;
    return locale;
}
}  // namespace

QLocale DeviceLocale::preferred() {
    if (overridden()) {
        return *overridden();
    }
    const QLocale system = QLocale::system();
    const QStringList languages = system.uiLanguages();
    if (!languages.isEmpty()) {
        const QLocale first(languages.constFirst());
        // An entry that names no real language, such as C, falls back to the whole system locale.
        if (first.language() != QLocale::C && first.language() != QLocale::AnyLanguage) {
            return first;
        }
    }
    return system;
}

void DeviceLocale::setOverride(std::optional<QLocale> locale) {
    overridden() = std::move(locale);
}
