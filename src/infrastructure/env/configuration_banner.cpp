/*
 * Builds the framed start-up banner; each value row is padded so that its closing bar lands at
 * column 62.
 */
#include "infrastructure/env/configuration_banner.h"

namespace {
constexpr int frameWidth = 62;

QString row(const QString& label, const QString& value) {
    const QString start = QStringLiteral("║  ") + label + QStringLiteral(" : ") + value;
    // The room is what remains of the 62 columns after the text and the closing bar; for example,
    // a 40-character start gets 21 spaces. qMax keeps the padding at zero when the text is longer.
    const int room = frameWidth - 1 - static_cast<int>(start.size());
    return start + QString(qMax(0, room), QLatin1Char(' ')) + QStringLiteral("║");
}
}  // namespace

QStringList configurationBanner(const QString& flavorName, const QString& appName, const QString& baseUrl) {
    return {
        QStringLiteral("╔════════════════════════════════════════════════════════════╗"),
        QStringLiteral("║                    APP CONFIGURATION                       ║"),
        QStringLiteral("╠════════════════════════════════════════════════════════════╣"),
        row(QStringLiteral("Flavor  "), flavorName.toUpper()),
        row(QStringLiteral("App Name"), appName),
        row(QStringLiteral("Base URL"), baseUrl),
        QStringLiteral("╚════════════════════════════════════════════════════════════╝"),
    };
}
