#pragma once

#include <QRgb>

// The video editor's own colours (the rest comes from the palette and the theme surfaces).
namespace VideoEditorTokens {
inline constexpr QRgb dashedFrame = 0xFFD1D7EA;  // the watermark image tile's frame
inline constexpr QRgb playDisc = 0x73000000;     // the play symbol's disc, black at 45 %
inline constexpr int kCardGap = 20;
// The options column's inset beside the cards: 12 leaves the cards their room in the
// narrowest window (640 px beside the expanded sidebar).
inline constexpr int kOptionsSideInset = 12;
inline constexpr int kPlayFadeMs = 200;
}  // namespace VideoEditorTokens

// Glyphs of the icon font the editor needs beyond the shared set.
namespace VideoEditorGlyphs {
inline constexpr char16_t remove = 0xe15b;
inline constexpr char16_t volumeUp = 0xe050;
inline constexpr char16_t stop = 0xe047;
}  // namespace VideoEditorGlyphs
