#include "infrastructure/shared/theme/control_theme.h"

#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"

namespace {
QColor argb(QRgb value) {
    return QColor::fromRgba(value);
}

QColor withAlpha(QRgb value, qreal alpha) {
    QColor color = argb(value);
    color.setAlphaF(float(alpha));
    return color;
}
}  // namespace

ControlTheme ControlTheme::light() {
    ControlTheme t;
    t.fieldFill = argb(AppPalette::white);
    t.fieldText = argb(AppPalette::black87);
    t.fieldBorder = argb(AppPalette::slate500);
    t.fieldArrow = argb(AppPalette::slate500);
    t.listFill = argb(AppPalette::white);
    t.itemText = argb(AppPalette::black87);
    t.currentFill = argb(AppPalette::indigo200);
    t.currentText = argb(AppPalette::indigo700);
    t.hoverFill = argb(AppPalette::periwinkle);
    t.hoverText = argb(AppPalette::black87);
    t.track = argb(AppPalette::slate500);
    t.trackFilled = argb(AppPalette::selectedChipBlue);
    t.thumb = argb(AppPalette::selectedChipBlue);
    t.thumbHalo = withAlpha(AppPalette::selectedChipBlue, 0.12);
    t.disabledFill = argb(AppPalette::grey300);
    t.disabledInk = argb(AppPalette::grey700);
    return t;
}

ControlTheme ControlTheme::dark() {
    ControlTheme t;
    t.fieldFill = argb(AppPalette::nightCard);
    t.fieldText = argb(AppPalette::snow);
    t.fieldBorder = argb(AppPalette::slate400);
    t.fieldArrow = argb(AppPalette::slate400);
    t.listFill = argb(AppPalette::nightCard);
    t.itemText = argb(AppPalette::snow);
    t.currentFill = argb(AppPalette::indigo700);
    t.currentText = argb(AppPalette::white);
    t.hoverFill = argb(AppPalette::nightBorder);
    t.hoverText = argb(AppPalette::snow);
    t.track = argb(AppPalette::slate400);
    t.trackFilled = argb(AppPalette::lilac);
    t.thumb = argb(AppPalette::lilac);
    t.thumbHalo = withAlpha(AppPalette::lilac, 0.2);
    t.disabledFill = argb(AppPalette::nightBorder);
    t.disabledInk = argb(AppPalette::slate300);
    return t;
}

ControlTheme ControlTheme::of(const QWidget* widget) {
    return AppThemeContextX::theme(widget).isDark() ? dark() : light();
}
