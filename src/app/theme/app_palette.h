#pragma once

#include <QColor>

// The product's fixed colours (32-bit ARGB). Theme-dependent colours are read through
// AppSurfaces and AppTheme instead; these are for the places whose colour never changes.
namespace AppPalette {
inline constexpr QRgb indigo = 0xFF6366F1;       // the accent
inline constexpr QRgb violet = 0xFF8B5CF6;       // the accent on dark surfaces
inline constexpr QRgb sunflower = 0xFFFFD93D;
inline constexpr QRgb coral = 0xFFFF6B6B;
inline constexpr QRgb teal = 0xFF4ECDC4;
inline constexpr QRgb amber = 0xFFFFB020;
inline constexpr QRgb lavender = 0xFFF5F3FF;     // light page background
inline constexpr QRgb periwinkle = 0xFFE0E7FF;   // light muted fill
inline constexpr QRgb midnight = 0xFF1A1A2E;     // dark page background, light primary text
inline constexpr QRgb nightCard = 0xFF252542;    // dark card and sheet
inline constexpr QRgb nightMuted = 0xFF2E2E4E;
inline constexpr QRgb nightBorder = 0xFF4A4A6A;
inline constexpr QRgb snow = 0xFFF8FAFC;         // dark primary text
inline constexpr QRgb slate500 = 0xFF64748B;
inline constexpr QRgb slate400 = 0xFF94A3B8;
inline constexpr QRgb grey700 = 0xFF616161;
inline constexpr QRgb white = 0xFFFFFFFF;
inline constexpr QRgb black = 0xFF000000;
inline constexpr QRgb black87 = 0xDD000000;
inline constexpr QRgb black54 = 0x8A000000;
inline constexpr QRgb barrier = 0x8A000000;      // black at 54 % behind sheets and dialogs
}  // namespace AppPalette
