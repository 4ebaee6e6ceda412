#pragma once

#include <QStringList>

class QWidget;

// What is wrong with the arrangement under `root`, one line per fault (none: it fits):
// - a visible view cut off at its left or right edge by what clips it (a scroll area that
//   does not scroll sideways, the window);
// - a one-line text wider than its box without an ellipsis;
// - a control the pointer can press (it shows the hand) that Tab cannot reach.
namespace LayoutFaults {
QStringList find(QWidget* root);
// Every visible view under `root` (itself not counted) that reaches past its parent's box on
// any side, one line each: a box that is cut off, as a row too short for what it holds.
QStringList outsideParents(QWidget* root);
}  // namespace LayoutFaults
