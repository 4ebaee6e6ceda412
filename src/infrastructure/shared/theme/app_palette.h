#pragma once

#include <QColor>

// The product's fixed colours (32-bit ARGB). Theme-dependent colours are read through
// AppSurfaces and AppTheme instead; these are for the places whose colour never changes.
namespace AppPalette {
inline constexpr QRgb indigo = 0xFF6366F1;  // the accent
inline constexpr QRgb violet = 0xFF8B5CF6;  // the accent on dark surfaces
inline constexpr QRgb sunflower = 0xFFFFD93D;
inline constexpr QRgb coral = 0xFFFF6B6B;
inline constexpr QRgb teal = 0xFF4ECDC4;
inline constexpr QRgb amber = 0xFFFFB020;
inline constexpr QRgb lavender = 0xFFF5F3FF;    // light page background
inline constexpr QRgb periwinkle = 0xFFE0E7FF;  // light muted fill
inline constexpr QRgb midnight = 0xFF1A1A2E;    // dark page background, light primary text
inline constexpr QRgb nightCard = 0xFF252542;   // dark card and sheet
inline constexpr QRgb nightMuted = 0xFF2E2E4E;
inline constexpr QRgb nightBorder = 0xFF4A4A6A;
inline constexpr QRgb snow = 0xFFF8FAFC;      // dark primary text
inline constexpr QRgb slate600 = 0xFF475569;  // secondary text that must read on muted fills
inline constexpr QRgb slate500 = 0xFF64748B;
inline constexpr QRgb slate400 = 0xFF94A3B8;
inline constexpr QRgb slate300 = 0xFFCBD5E1;
inline constexpr QRgb lilac = 0xFFCBD5FF;  // a light accent readable on the dark surfaces
inline constexpr QRgb grey700 = 0xFF616161;
inline constexpr QRgb white = 0xFFFFFFFF;
inline constexpr QRgb white90 = 0xE6FFFFFF;
inline constexpr QRgb black = 0xFF000000;
inline constexpr QRgb black87 = 0xDD000000;
inline constexpr QRgb black54 = 0x8A000000;
inline constexpr QRgb barrier = 0x8A000000;  // black at 54 % behind sheets and dialogs
inline constexpr QRgb blueGrey = 0xFF607D8B;
inline constexpr QRgb grey100 = 0xFFF5F5F5;
inline constexpr QRgb grey300 = 0xFFE0E0E0;
inline constexpr QRgb grey400 = 0xFFBDBDBD;  // a disabled button
inline constexpr QRgb grey500 = 0xFF9E9E9E;
inline constexpr QRgb orange = 0xFFFF9800;
inline constexpr QRgb red = 0xFFF44336;
inline constexpr QRgb red300 = 0xFFFCA5A5;     // a failure's text on the dark surfaces
inline constexpr QRgb red600 = 0xFFDC2626;     // a failure's icon on the light surfaces
inline constexpr QRgb red700 = 0xFFB91C1C;     // a failure's text on the light surfaces
inline constexpr QRgb indigo200 = 0xFFC7D2FE;  // a selected card on light surfaces
inline constexpr QRgb indigo700 = 0xFF4338CA;
inline constexpr QRgb cobalt = 0xFF2042B8;
inline constexpr QRgb blue600 = 0xFF2563EB;      // the format sheet's best-quality option
inline constexpr QRgb blue600Tint = 0x1A2563EB;  // its info box, at 10 %
inline constexpr QRgb green800 = 0xFF2E7D32;     // the format sheet's original option
inline constexpr QRgb amber100 = 0xFFFEF3C7;     // a closed FAQ entry
inline constexpr QRgb butter = 0xFFFFF4C2;       // the folder name dialog's card
inline constexpr QRgb black24 = 0x3D000000;      // the folder name dialog's barrier
inline constexpr QRgb black30 = 0x4D000000;      // the history card's delete dialog barrier
inline constexpr QRgb blush = 0xFFFFE7E7;        // the history card's delete dialog
// The editors' trim tracks, fine-tune steps and option cards.
inline constexpr QRgb trimNavy = 0xFF1237A3;      // handles, fine-tune icons, the play button
inline constexpr QRgb trimTrackTop = 0xFFEFF6FF;  // the track's vertical gradient
inline constexpr QRgb trimTrackBottom = 0xFFDBEAFE;
inline constexpr QRgb trimVeil = 0x94FFFFFF;  // white at 58 % over the dropped parts
inline constexpr QRgb playheadRed = 0xFFEF4444;
inline constexpr QRgb fineTuneTile = 0xFFF1F5F9;
inline constexpr QRgb fineTuneBorder = 0xFFCBD5E1;
inline constexpr QRgb estimateBlue = 0xFF1D4ED8;        // the editors' output estimate
inline constexpr QRgb estimateBlueOnDark = 0xFF93C5FD;  // the same, readable on a dark card
inline constexpr QRgb selectedChipBlue = 0xFF1E40AF;    // a selected format chip
inline constexpr QRgb switchOff = 0xFFCBD2E1;           // an editor switch turned off
inline constexpr QRgb stopDialogRose = 0xFFFFE4E6;      // the stop-export dialog's card
// Brand colours of the services a download can come from.
inline constexpr QRgb brandSoundCloud = 0xFFFF5500;
inline constexpr QRgb brandYouTube = 0xFFFF0000;
inline constexpr QRgb brandInstagram = 0xFFC13584;
inline constexpr QRgb brandFacebook = 0xFF1877F2;
inline constexpr QRgb brandDailymotion = 0xFF0066DC;
inline constexpr QRgb brandReddit = 0xFFFF4500;
}  // namespace AppPalette
