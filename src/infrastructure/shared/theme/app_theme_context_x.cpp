/*
 * Finds the theme for a widget by walking up its parent chain to the nearest widget that
 * ThemeScope gave its own theme, and falls back to the application's active theme. Scopes live in
 * one process-wide map keyed by root widget, each entry holding a shared copy of the theme. set
 * also gives the root the matching palette, and destroying a root drops its entry.
 */
#include "infrastructure/shared/theme/app_theme_context_x.h"

#include <QHash>
#include <QWidget>
#include <memory>

#include "infrastructure/shared/theme/active_theme.h"

namespace {
QHash<const QWidget*, std::shared_ptr<AppTheme>>& scopes() {
    static QHash<const QWidget*, std::shared_ptr<AppTheme>> map;
    return map;
}
}  // namespace

void ThemeScope::set(QWidget* root, const AppTheme& theme) {
    if (!root) {
        return;
    }
    auto& map = scopes();
    if (!map.contains(root)) {
        // Connected only on a root's first set, so setting it again adds no further connections;
        // the entry goes away when the widget is destroyed.
        QObject::connect(root, &QObject::destroyed, [root] { scopes().remove(root); });
    }
    map.insert(root, std::make_shared<AppTheme>(theme));
    root->setPalette(ActiveTheme::paletteFor(theme));
    root->update();
}

void ThemeScope::clear(QWidget* root) {
    // remove returns the number of entries dropped, so a null root or a widget with no scope
    // changes nothing and keeps its palette.
    if (scopes().remove(root) > 0) {
        root->setPalette(QPalette());
        root->update();
    }
}

const AppTheme* ThemeScope::on(const QWidget* widget) {
    const auto& map = scopes();
    const auto it = map.constFind(widget);
    return it == map.constEnd() ? nullptr : it->get();
}

const AppTheme& AppThemeContextX::theme(const QWidget* widget) {
    // The parent walk is skipped while no scope exists. The returned reference points into the
    // stored copy, so it lasts only until set or clear replaces or removes that entry.
    if (!scopes().isEmpty()) {
        for (const QWidget* w = widget; w; w = w->parentWidget()) {
            if (const AppTheme* scoped = ThemeScope::on(w)) {
                return *scoped;
            }
        }
    }
    return ActiveTheme::instance().theme();
}

AppSurfaces AppThemeContextX::surfaces(const QWidget* widget) {
    return theme(widget).surfacesOrLight();
}

bool AppThemeContextX::isDarkMode(const QWidget* widget) {
    return theme(widget).isDark();
}

const TextTheme& AppThemeContextX::textTheme(const QWidget* widget) {
    return theme(widget).textTheme;
}
