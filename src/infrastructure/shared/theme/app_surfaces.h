#pragma once

#include <QColor>
#include <QString>
#include <optional>

// The seven surface and text colours every screen reads instead of fixed colours.
struct AppSurfaces {
    QColor background;     // page background
    QColor card;           // card and panel fill
    QColor cardMuted;      // muted fill of chips, info boxes, inactive cells
    QColor textPrimary;    // main text
    QColor textSecondary;  // secondary text
    QColor sheet;          // background of side sheets and bottom sheets
    QColor border;         // outline of theme-aware borders

    static const AppSurfaces& light();
    static const AppSurfaces& dark();

    // Channel-by-channel blend towards `other` at `t` (0 gives this set, 1 the other).
    // Without another set the result is this set unchanged.
    AppSurfaces lerp(const std::optional<AppSurfaces>& other, double t) const;

    bool operator==(const AppSurfaces&) const = default;
    QString toString() const;
};

// Linear blend of two colours, channel by channel (alpha included).
QColor lerpColor(const QColor& a, const QColor& b, double t);
