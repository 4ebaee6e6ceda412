#pragma once

#include <QColor>

// The watermark views' fixed colours (the same in both themes).
namespace WatermarkTokens {
inline constexpr QRgb titleTile = 0xFFF4F6FF;
inline constexpr QRgb accent = 0xFF1E40AF;        // the title icon, the size value, the slider's thumb
inline constexpr QRgb sliderActive = 0xFFCBD5FF;  // the size value on dark surfaces
inline constexpr QRgb dialogCard = 0xFFE0F2FE;
inline constexpr QRgb dialogBadge = 0xFF2563EB;
inline constexpr QRgb optionFill = 0xFFEEF2FF;
inline constexpr QRgb optionIcon = 0xFF1D4ED8;
inline constexpr QRgb removeFill = 0xFFFFF1F2;
inline constexpr QRgb removeIcon = 0xFFDC2626;
inline constexpr QRgb removeLabel = 0xFFB91C1C;
}  // namespace WatermarkTokens

// Icon-font code points the watermark views use beyond the shared set.
namespace WatermarkIcons {
inline constexpr char16_t photoLibrary = 0xe413;
inline constexpr char16_t camera = 0xe3af;
inline constexpr char16_t insertDriveFile = 0xe24d;
}  // namespace WatermarkIcons
