/*
 * Names the icon font's glyphs as `char16_t` constants that IconView and other views use as
 * one-character strings. Each value is a single UTF-16 code unit, so it converts to a QChar
 * without a surrogate pair. Being `inline constexpr`, each constant has one definition shared
 * across every translation unit that includes the header.
 */
#pragma once

#include <QChar>

// Code points of the Material Design icon font (Debian's fonts-material-design-icons-iconfont).
// Add the ones a view needs; the names follow the font's own.
namespace MaterialIcons {
// The values are code points in the font, not indexes, and must match the font the app loads; a
// wrong value draws whatever glyph, or blank, sits there.
inline constexpr char16_t add = 0xe145;
inline constexpr char16_t arrowBack = 0xe5c4;
inline constexpr char16_t autoAwesome = 0xe65f;
inline constexpr char16_t brandingWatermark = 0xe06b;
inline constexpr char16_t brokenImage = 0xe3ad;
inline constexpr char16_t cancel = 0xe5c9;
inline constexpr char16_t check = 0xe5ca;
inline constexpr char16_t checkCircle = 0xe86c;
inline constexpr char16_t checklist = 0xe6b1;
inline constexpr char16_t chevronRight = 0xe5cc;
inline constexpr char16_t clear = 0xe14c;
inline constexpr char16_t close = 0xe5cd;
inline constexpr char16_t compress = 0xe94d;
inline constexpr char16_t contentCopy = 0xe14d;
inline constexpr char16_t contentCut = 0xe14e;
inline constexpr char16_t contentPaste = 0xe14f;
inline constexpr char16_t createNewFolder = 0xe2cc;
inline constexpr char16_t darkMode = 0xe51c;
// The trailing underscore is needed because `delete` is a C++ keyword and cannot be used as a
// name.
inline constexpr char16_t delete_ = 0xe872;
inline constexpr char16_t deleteOutline = 0xe92e;
inline constexpr char16_t download = 0xf090;
inline constexpr char16_t downloadDone = 0xf091;
inline constexpr char16_t downloading = 0xf001;
inline constexpr char16_t drive_file_move = 0xe675;
inline constexpr char16_t driveFileRenameOutline = 0xe9a2;
inline constexpr char16_t edit = 0xe3c9;
inline constexpr char16_t email = 0xe0be;
inline constexpr char16_t engineering = 0xea3d;
inline constexpr char16_t error = 0xe000;
inline constexpr char16_t errorOutline = 0xe001;
inline constexpr char16_t fileCopy = 0xe173;
inline constexpr char16_t folder = 0xe2c7;
inline constexpr char16_t folderOff = 0xeb83;
inline constexpr char16_t folderOpen = 0xe2c8;
inline constexpr char16_t folderShared = 0xe2c9;
inline constexpr char16_t fullscreen = 0xe5d0;
inline constexpr char16_t history = 0xe889;
inline constexpr char16_t historyToggleOff = 0xf17d;
inline constexpr char16_t home = 0xe88a;
inline constexpr char16_t info = 0xe88e;
inline constexpr char16_t infoOutline = 0xe88f;
inline constexpr char16_t keyboardArrowDown = 0xe313;
inline constexpr char16_t keyboardArrowUp = 0xe316;
inline constexpr char16_t keyboardDoubleArrowLeft = 0xeac3;
inline constexpr char16_t keyboardDoubleArrowRight = 0xeac9;
inline constexpr char16_t lightMode = 0xe518;
inline constexpr char16_t link = 0xe157;
inline constexpr char16_t menu = 0xe5d2;
inline constexpr char16_t moreVert = 0xe5d4;
inline constexpr char16_t movie = 0xe02c;
inline constexpr char16_t musicNote = 0xe405;
inline constexpr char16_t openInNew = 0xe89e;
inline constexpr char16_t pause = 0xe034;
inline constexpr char16_t pauseCircleFilled = 0xe035;
inline constexpr char16_t playArrow = 0xe037;
inline constexpr char16_t playCircleFilled = 0xe038;
inline constexpr char16_t playCircleOutline = 0xe039;
inline constexpr char16_t radioButtonUnchecked = 0xe836;
inline constexpr char16_t refresh = 0xe5d5;
inline constexpr char16_t remove = 0xe15b;
inline constexpr char16_t replay10 = 0xe059;
inline constexpr char16_t forward10 = 0xe056;
inline constexpr char16_t stop = 0xe047;
inline constexpr char16_t stopCircle = 0xef71;
inline constexpr char16_t transform = 0xe428;
inline constexpr char16_t audiotrack = 0xe3a1;
inline constexpr char16_t settings = 0xe8b8;
inline constexpr char16_t share = 0xe80d;
inline constexpr char16_t swapHoriz = 0xe8d4;
inline constexpr char16_t tune = 0xe429;
inline constexpr char16_t thumbUp = 0xe8dc;
inline constexpr char16_t visibility = 0xe8f4;
inline constexpr char16_t volumeOff = 0xe04f;
inline constexpr char16_t warningAmber = 0xf083;
inline constexpr char16_t apps = 0xe5c3;
inline constexpr char16_t arrowForwardIos = 0xe5e1;
inline constexpr char16_t language = 0xe894;
inline constexpr char16_t mail = 0xe158;
inline constexpr char16_t star = 0xe838;
}  // namespace MaterialIcons
