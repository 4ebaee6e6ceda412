#pragma once

#include <QRect>

class QLineEdit;
class QWidget;

// Right-to-left, one rule for every screen. The window takes the language's direction, and
// with it:
// - Reading order follows the language: rows, lists, grids and the History masonry start at
//   the reading side (the right in Arabic). Qt's layouts mirror by themselves; a view that
//   places its children by hand mirrors their places with `visualRect`.
// - Media time runs left to right in every language, as in media players: trim tracks and
//   seek bars, the times beside them, their fine-tune minus/plus buttons and the transport
//   buttons. So do the scales of the media's settings, with the labels at their ends (at
//   "Off" the compression knob sits under the end that names it; the watermark size grows to
//   the right). `keepMediaScaleLeftToRight` on the group that holds them.
// - Positions in a video frame show the frame as it is: each cell of a position grid sits
//   where its position is in the video, and its caption names that place.
//   `keepVideoFrameAsIs` on the grid.
// - A text field starts at the reading side: empty, its caret and its hint stand at the
//   reading start (the right in Arabic); once typed, the text stands where its own script's
//   direction puts it (a link at the left). `followReadingSide` on the field.
// - Centred text stays centred (`AppText` keeps its centring across a change of direction);
//   text at the start or the end of its line follows the reading direction.
// A text inside a group kept left to right still reads in its own script's order.
namespace DirectionRules {
// The group and everything in it lay out left to right whatever the window's direction.
void keepMediaScaleLeftToRight(QWidget* group);
void keepVideoFrameAsIs(QWidget* grid);
// Keeps the field's caret at the reading start while it is empty (Qt puts an empty field's
// caret at the input method's side, the left); its hint is drawn at the reading start too.
void followReadingSide(QLineEdit* field);
// Where `logical` (measured from the reading start of `bounds`) lies on screen in `widget`'s
// direction.
QRect visualRect(const QWidget* widget, const QRect& bounds, const QRect& logical);
}  // namespace DirectionRules
