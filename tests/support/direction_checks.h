#pragma once

#include <QRect>

class QWidget;

// Checks of a view's direction by geometry: where its widgets lie and where their text is
// painted, in a window that reads right to left.
namespace DirectionChecks {
// The catalogue and the window's direction of a language, as the root view sets them on a
// switch ("ar": Arabic, right to left).
void useLanguage(QWidget* window, const QString& code);
// `widget`'s box in `root`'s coordinates.
QRect boxIn(const QWidget* widget, const QWidget* root);
// The box of what `widget` and its children paint (their background not counted), in its own
// coordinates; empty when nothing is painted.
QRect inkBox(QWidget* widget);
// How far the painted text of `widget` lies from the middle of its box, across (0: centred).
int offCentre(QWidget* widget);
}  // namespace DirectionChecks
