#pragma once

#include <QObject>
#include <QPalette>

#include "infrastructure/shared/theme/app_theme.h"
#include "infrastructure/shared/theme/theme_controller.h"

class AnimationController;
class SystemAppearance;

// The application's theme in effect: the controller's mode resolved against the desktop's
// appearance (System follows it). A change of theme blends the surface colours over 200 ms.
// changed() is the one signal for every change, each frame of the blend included; the
// application palette follows too, so stock widgets restyle with the rest.
class ActiveTheme : public QObject {
    Q_OBJECT
public:
    static ActiveTheme& instance();

    // Calls `slot` of `receiver` at every change (each frame of a blend included) while the
    // receiver lives: how a view repaints with the theme without holding the theme itself.
    template <class Receiver, class Slot>
    static QMetaObject::Connection onChanged(const Receiver* receiver, Slot slot) {
        return connect(&instance(), &ActiveTheme::changed, receiver, std::move(slot));
    }

    const AppTheme& theme() const { return m_current; }
    bool isDark() const { return m_current.isDark(); }

    // The appearance that System follows (the process-wide one unless a test hands in another).
    void setAppearance(SystemAppearance* appearance);

    // A palette for stock widgets from a theme's tokens.
    static QPalette paletteFor(const AppTheme& theme);

Q_SIGNALS:
    void changed();

private:
    ActiveTheme();
    void resolve(bool animate);
    void applyFrame();

    AppTheme m_light;
    AppTheme m_dark;
    AppTheme m_current;
    AppSurfaces m_from;
    AppSurfaces m_to;
    AnimationController* m_blend = nullptr;
    SystemAppearance* m_appearance = nullptr;
    bool m_resolved = false;
    bool m_resolvedDark = false;
    QMetaObject::Connection m_appearanceConnection;
};
