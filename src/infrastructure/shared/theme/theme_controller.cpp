/*
 * Keeps the process-wide theme mode and signals listeners only when it really changes. restore()
 * and load() read the mode from the preference store under "theme_mode". setMode() applies the
 * mode first and then writes its name back.
 */
#include "infrastructure/shared/theme/theme_controller.h"

#include "platform/preferences/preference_store.h"

namespace {
const QString kThemeModeKey = QStringLiteral("theme_mode");
}  // namespace

QString themeModeName(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::Light:
            return QStringLiteral("light");
        case ThemeMode::Dark:
            return QStringLiteral("dark");
        case ThemeMode::System:
            break;
    }
    // System, and any value outside the enum, fall through to "system", which restore() maps back
    // to System.
    return QStringLiteral("system");
}

ThemeController& ThemeController::instance() {
    // Created on the first call and never destroyed here, so the reference stays valid for the
    // rest of the run.
    static auto* controller = new ThemeController();
    return *controller;
}

void ThemeController::apply(ThemeMode mode) {
    // Applying the current mode again emits nothing, so restoring a stored System at start leaves
    // listeners undisturbed.
    if (mode == m_mode) {
        return;
    }
    m_mode = mode;
    Q_EMIT themeModeChanged(mode);
}

QCoro::Task<> ThemeController::load() {
    restore();
    co_return;
}

void ThemeController::restore() {
    const std::optional<QString> stored = PreferenceStore::instance().getString(kThemeModeKey);
    ThemeMode mode = ThemeMode::System;
    // A missing key gives an empty optional, which equals neither string, so the mode stays
    // System.
    if (stored == QStringLiteral("light")) {
        mode = ThemeMode::Light;
    } else if (stored == QStringLiteral("dark")) {
        mode = ThemeMode::Dark;
    }
    apply(mode);
}

QCoro::Task<> ThemeController::setMode(ThemeMode mode) {
    apply(mode);
    PreferenceStore::instance().setValue(kThemeModeKey, themeModeName(mode));
    co_return;
}
