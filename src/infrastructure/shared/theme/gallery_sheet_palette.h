#pragma once

#include <QColor>

// The fixed light look of the gallery tool sheets (they keep it in both themes). Their sliders
// and disabled controls take the light ControlTheme.
namespace GallerySheetPalette {
inline constexpr QRgb panel = 0xFFFFFFFF;
inline constexpr QRgb text = 0xDD000000;           // black at 87 %
inline constexpr QRgb textSecondary = 0xFF64748B;  // subtitles, file format line
inline constexpr QRgb grabber = 0xFFE0E0E0;
inline constexpr QRgb iconTile = 0xFFFFFFFF;
inline constexpr QRgb iconColor = 0xFF2042B8;
inline constexpr QRgb infoCard = 0xFFF8FAFC;
inline constexpr QRgb tintBox = 0xFFF8FAFC;  // compression picker, trim control, remove-audio note
inline constexpr QRgb chipCurrentFill = 0xFFE5E7EB;
inline constexpr QRgb chipCurrentText = 0xFF6B7280;
inline constexpr QRgb chipSelected = 0xFF4ECDC4;
inline constexpr QRgb edgeLabel = 0xFF475569;  // 4.5:1 or more on the tinted box
inline constexpr QRgb cancelFill = 0xFFF3F4F6;
inline constexpr QRgb convertAction = 0xFF6366F1;
inline constexpr QRgb compressAction = 0xFF2042B8;
inline constexpr QRgb removeAudioAction = 0xFFFF6B6B;
inline constexpr QRgb trimAccent = 0xFFFFB020;
inline constexpr QRgb watermarkAction = 0xFF4ECDC4;
inline constexpr QRgb focusRing = 0xFF6366F1;
// Snack bars of the media tools.
inline constexpr QRgb snackSuccess = 0xFF4ECDC4;
inline constexpr QRgb snackWarning = 0xFFFFB020;
inline constexpr QRgb snackError = 0xFFFF6B6B;
// The watermark sheet.
inline constexpr QRgb fieldFill = 0xFFF8FAFC;
inline constexpr QRgb fieldCursor = 0xFF4ECDC4;
inline constexpr QRgb hint = 0xFF475569;           // the field's hint and its counter, 4.5:1 or more
inline constexpr QRgb positionLabel = 0xFF0F766E;  // a teal that reads as text on white
inline constexpr QRgb cellChosen = 0xFF4ECDC4;
inline constexpr QRgb cellChosenBorder = 0xFF0F172A;
inline constexpr QRgb cellBorder = 0xFF64748B;  // 3:1 or more on the cell and on the grid
inline constexpr QRgb cellDot = 0xFFCBD5E1;
inline constexpr QRgb watermarkPill = 0x94000000;  // black at 58 %
inline constexpr QRgb watermarkText = 0xFFFFFFFF;
}  // namespace GallerySheetPalette
