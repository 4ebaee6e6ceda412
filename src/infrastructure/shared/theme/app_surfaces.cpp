/*
 * Defines the light and dark surface sets from fixed palette colours and blends one set towards
 * another. Both sets are function-local statics, built on their first call. lerp builds a new set
 * by running lerpColor on each of the seven fields in turn. toString prints all seven in field
 * order as #AARRGGBB.
 */
#include "infrastructure/shared/theme/app_surfaces.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "infrastructure/shared/theme/app_palette.h"

namespace {
QColor argb(QRgb value) {
    return QColor::fromRgba(value);
}
}  // namespace

const AppSurfaces& AppSurfaces::light() {
    // The brace order follows the field order: background, card, cardMuted, textPrimary,
    // textSecondary, sheet, border.
    static const AppSurfaces surfaces{argb(AppPalette::lavender),   argb(AppPalette::white),
                                      argb(AppPalette::periwinkle), argb(AppPalette::black87),
                                      argb(AppPalette::black54),    argb(AppPalette::white),
                                      argb(AppPalette::black)};
    return surfaces;
}

const AppSurfaces& AppSurfaces::dark() {
    static const AppSurfaces surfaces{argb(AppPalette::midnight),   argb(AppPalette::nightCard),
                                      argb(AppPalette::nightMuted), argb(AppPalette::snow),
                                      argb(AppPalette::slate400),   argb(AppPalette::nightCard),
                                      argb(AppPalette::nightBorder)};
    return surfaces;
}

QColor lerpColor(const QColor& a, const QColor& b, double t) {
    // Each channel is rounded to the nearest integer and clamped to 0..255, so a t outside 0..1
    // still gives a valid colour. Red 0 towards 255 at t 0.5 is 127.5, which rounds to 128.
    auto channel = [t](int x, int y) { return std::clamp(int(std::lround(x + (y - x) * t)), 0, 255); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}

AppSurfaces AppSurfaces::lerp(const std::optional<AppSurfaces>& other, double t) const {
    if (!other) {
        // With no target, the set comes back unchanged whatever t is.
        return *this;
    }
    return AppSurfaces{lerpColor(background, other->background, t),
                       lerpColor(card, other->card, t),
                       lerpColor(cardMuted, other->cardMuted, t),
                       lerpColor(textPrimary, other->textPrimary, t),
                       lerpColor(textSecondary, other->textSecondary, t),
                       lerpColor(sheet, other->sheet, t),
                       lerpColor(border, other->border, t)};
}

QString AppSurfaces::toString() const {
    QStringList parts;
    for (const QColor* c : {&background, &card, &cardMuted, &textPrimary, &textSecondary, &sheet, &border}) {
        parts << c->name(QColor::HexArgb);
    }
    return QStringLiteral("AppSurfaces(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}
