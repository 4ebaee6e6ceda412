/*
 * Maps each WatermarkPosition to two kinds of text: a fixed camel-case identifier, used bare and
 * with a "WatermarkPosition." prefix, and a translated label taken from the AppLocalizations
 * catalogue. Both switches list every enum value, so a new enum value needs a case in each of
 * them.
 */
#include "features/editor/presentation/widgets/watermark_position.h"

#include "l10n/app_localizations.h"

QString watermarkPositionName(WatermarkPosition position) {
    switch (position) {
        case WatermarkPosition::topLeft:
            return QStringLiteral("topLeft");
        case WatermarkPosition::topCenter:
            return QStringLiteral("topCenter");
        case WatermarkPosition::topRight:
            return QStringLiteral("topRight");
        case WatermarkPosition::centerLeft:
            return QStringLiteral("centerLeft");
        case WatermarkPosition::center:
            return QStringLiteral("center");
        case WatermarkPosition::centerRight:
            return QStringLiteral("centerRight");
        case WatermarkPosition::bottomLeft:
            return QStringLiteral("bottomLeft");
        case WatermarkPosition::bottomCenter:
            return QStringLiteral("bottomCenter");
        case WatermarkPosition::bottomRight:
            return QStringLiteral("bottomRight");
        case WatermarkPosition::custom:
            return QStringLiteral("custom");
    }
    // Reached only for a value outside the enum's listed members, such as an integer cast into the
    // enum; the result is then an empty string.
    return {};
}

QString watermarkPositionToString(WatermarkPosition position) {
    // Example: bottomRight gives "WatermarkPosition.bottomRight"; an out-of-range value gives just
    // "WatermarkPosition.".
    return QStringLiteral("WatermarkPosition.") + watermarkPositionName(position);
}

QString watermarkPositionLabel(WatermarkPosition position, const AppLocalizations& l10n) {
    switch (position) {
        case WatermarkPosition::topLeft:
            return l10n.watermarkPositionTopLeft();
        case WatermarkPosition::topCenter:
            return l10n.watermarkPositionTopCenter();
        case WatermarkPosition::topRight:
            return l10n.watermarkPositionTopRight();
        case WatermarkPosition::centerLeft:
            return l10n.watermarkPositionCenterLeft();
        case WatermarkPosition::center:
            return l10n.watermarkPositionCenter();
        case WatermarkPosition::centerRight:
            return l10n.watermarkPositionCenterRight();
        case WatermarkPosition::bottomLeft:
            return l10n.watermarkPositionBottomLeft();
        case WatermarkPosition::bottomCenter:
            return l10n.watermarkPositionBottomCenter();
        case WatermarkPosition::bottomRight:
            return l10n.watermarkPositionBottomRight();
        case WatermarkPosition::custom:
            return l10n.watermarkPositionCustom();
    }
    // Same fallback as the name switch: an out-of-range value gets an empty label.
    return {};
}
