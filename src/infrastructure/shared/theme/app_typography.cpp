/*
 * Builds the type scale as plain TextStyle values of size, weight and optional letter spacing,
 * with no colour, all through one local helper. The family list puts the Sora family first and
 * ends with the generic sans-serif.
 */
#include "infrastructure/shared/theme/app_typography.h"

#include "infrastructure/shared/theme/app_fonts.h"

namespace {
// Spacing left out stays an empty optional rather than 0, so a style without it carries no
// letter-spacing value at all.
TextStyle style(qreal size, int weight, std::optional<qreal> spacing = std::nullopt) {
    TextStyle s;
    s.size = size;
    s.weight = weight;
    s.letterSpacing = spacing;
    return s;
}
}  // namespace

QString AppTypography::fontFamily() {
    return AppFonts::soraFamily();
}

QStringList AppTypography::fontFamilies() {
    return {fontFamily(), QStringLiteral("Roboto"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans Thai"),
            // Emoji in headings, in colour rather than some symbol font's outline.
            QStringLiteral("Noto Color Emoji"), QStringLiteral("sans-serif")};
}

// The largest display role is 57 px at weight 700 with -0.25 spacing. The display and headline
// roles all use weight 700, the titles and labels 600, and the body roles 400.
TextStyle AppTypography::displayLarge() {
    return style(57, 700, -0.25);
}
TextStyle AppTypography::displayMedium() {
    return style(45, 700);
}
TextStyle AppTypography::displaySmall() {
    return style(36, 700);
}
TextStyle AppTypography::headlineLarge() {
    return style(32, 700);
}
TextStyle AppTypography::headlineMedium() {
    return style(28, 700);
}
TextStyle AppTypography::headlineSmall() {
    return style(24, 700);
}
TextStyle AppTypography::titleLarge() {
    return style(22, 600);
}
TextStyle AppTypography::titleMedium() {
    return style(18, 600, 0.15);
}
TextStyle AppTypography::titleSmall() {
    return style(14, 600, 0.1);
}
TextStyle AppTypography::bodyLarge() {
    return style(16, 400, 0.5);
}
TextStyle AppTypography::bodyMedium() {
    return style(14, 400, 0.25);
}
TextStyle AppTypography::bodySmall() {
    return style(12, 400, 0.4);
}
TextStyle AppTypography::button() {
    return style(16, 700);
}
TextStyle AppTypography::labelMedium() {
    return style(12, 600, 0.5);
}
TextStyle AppTypography::labelSmall() {
    return style(11, 600, 0.5);
}

// This goes through the same helper, so one-off styles also carry no letter spacing.
TextStyle AppTypography::sora(qreal size, int weight) {
    return style(size, weight);
}
