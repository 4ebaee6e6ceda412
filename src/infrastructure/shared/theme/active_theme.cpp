/*
 * Keeps one process-wide theme that follows the controller's mode and, in System mode, the desktop
 * appearance. A change from either source calls resolve. resolve picks the light or dark set,
 * switches the application palette in one step and restarts the blend controller. Each blend step
 * calls applyFrame, which moves only the surface colours from m_from towards m_to, asks the
 * visible windows to repaint and emits changed. The constructor wires the blend and the mode
 * signal before setAppearance runs the first resolve.
 */
#include "infrastructure/shared/theme/active_theme.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/motion.h"
#include "platform/appearance/system_appearance.h"

namespace {
constexpr int kThemeChangeMs = 200;

// A blend only shows on a window that is up; before the first one is shown the theme is
// simply the new one, so that window's first frame is already in it.
bool anyWindowShown() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return false;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* w) { return w->isVisible(); });
}
}  // namespace

ActiveTheme& ActiveTheme::instance() {
    // Created on first call and never deleted, so it is not destroyed along with other statics at
    // exit.
    static auto* theme = new ActiveTheme();
    return *theme;
}

ActiveTheme::ActiveTheme() : m_light(AppTheme::light()), m_dark(AppTheme::dark()) {
    m_blend = new AnimationController(kThemeChangeMs, this);
    connect(m_blend, &AnimationController::changed, this, &ActiveTheme::applyFrame);
    connect(&ThemeController::instance(), &ThemeController::themeModeChanged, this,
            [this] { resolve(true); });
    // Starting from the light set gives the first resolve a surface set to blend from. m_resolved
    // is still false, so that first resolve runs even when the result is light.
    m_current = m_light;
    m_from = m_to = m_light.surfacesOrLight();
    setAppearance(&SystemAppearance::instance());
}

void ActiveTheme::setAppearance(SystemAppearance* appearance) {
    // Dropping the previous connection means only the current appearance can trigger resolve.
    disconnect(m_appearanceConnection);
    m_appearance = appearance;
    if (appearance) {
        m_appearanceConnection =
            connect(appearance, &SystemAppearance::changed, this, [this] { resolve(true); });
    }
    // Without animation, the theme switches at once.
    resolve(false);
}

void ActiveTheme::resolve(bool animate) {
    bool dark = false;
    switch (ThemeController::instance().themeMode()) {
        case ThemeMode::Light:
            break;
        case ThemeMode::Dark:
            dark = true;
            break;
        case ThemeMode::System:
            // With no appearance set, System resolves to light.
            dark = m_appearance && m_appearance->prefersDark();
            break;
    }
    // Only a change in the resolved brightness goes further. Switching from Dark to System on a
    // dark desktop returns here.
    if (m_resolved && dark == m_resolvedDark) {
        return;
    }
    m_resolved = true;
    m_resolvedDark = dark;
    const AppTheme& target = dark ? m_dark : m_light;
    // During a blend, m_current holds an in-between set. A reversal therefore starts from the
    // colours on screen, without a jump.
    m_from = m_current.surfacesOrLight();
    m_to = target.surfacesOrLight();
    // Every token except the surfaces switches to the target now. The surfaces keep the old
    // colours until blend steps move them.
    m_current = target;
    m_current.surfaces = m_from;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The palette is not blended, so stock widgets switch in one step.
        QApplication::setPalette(paletteFor(target));
    }
    // The progress is reset first, so each change begins its blend at the start.
    m_blend->setProgress(0.0);
    if (animate && anyWindowShown()) {
        m_blend->forward();
    } else {
        // With no window shown, or no animation asked for, the blend goes straight to its end.
        m_blend->setProgress(1.0);
    }
}

void ActiveTheme::applyFrame() {
    // At progress 0 the surfaces are m_from; at 1 they are m_to.
    m_current.surfaces = m_from.lerp(m_to, m_blend->value());
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Only visible top-level windows are asked to repaint.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible()) {
                window->update();
            }
        }
    }
    Q_EMIT changed();
}

QPalette ActiveTheme::paletteFor(const AppTheme& theme) {
    const AppSurfaces s = theme.surfacesOrLight();
    QPalette p;
    p.setColor(QPalette::Window, theme.scaffoldBackground);
    p.setColor(QPalette::WindowText, s.textPrimary);
    p.setColor(QPalette::Base, s.card);
    p.setColor(QPalette::AlternateBase, s.cardMuted);
    p.setColor(QPalette::Text, s.textPrimary);
    p.setColor(QPalette::Button, s.card);
    p.setColor(QPalette::ButtonText, s.textPrimary);
    p.setColor(QPalette::BrightText, QColor::fromRgba(AppPalette::white));
    p.setColor(QPalette::Highlight, theme.colorScheme.primary);
    p.setColor(QPalette::HighlightedText, theme.colorScheme.onPrimary);
    p.setColor(QPalette::PlaceholderText, theme.input.hintStyle.colorOr(s.textSecondary));
    p.setColor(QPalette::ToolTipBase, s.card);
    p.setColor(QPalette::ToolTipText, s.textPrimary);
    p.setColor(QPalette::Link, theme.colorScheme.primary);
    p.setColor(QPalette::Light, s.cardMuted);
    p.setColor(QPalette::Midlight, s.cardMuted);
    p.setColor(QPalette::Mid, s.textSecondary);
    p.setColor(QPalette::Dark, s.border);
    p.setColor(QPalette::Shadow, QColor::fromRgba(AppPalette::black));
    // setColor without a group sets every colour group. Only these three text roles then get a
    // separate, secondary colour when disabled.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        QColor disabled = s.textSecondary;
        p.setColor(QPalette::Disabled, role, disabled);
    }
    return p;
}
