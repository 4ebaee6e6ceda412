#pragma once

#include <QList>
#include <QString>

class QWidget;

// The order in which Tab visits the controls of one layer (the page, or the sheet or dialog
// on top): the order of the layouts, so it follows what the user reads (a view's layout
// items first, in their order; views placed by hand after them, top to bottom, then along
// the line), whatever order the views were made or rebuilt in.
// A control made of several parts that Tab visits one by one before it leaves the control
// (a range slider's two thumbs). The overlay host, which walks Tab itself, asks the focused
// control first; the control's own focusNextPrevChild can forward here too.
class FocusParts {
public:
    virtual ~FocusParts() = default;
    // Moves to the next (or previous) part and answers true; false from the last (first) part,
    // where Tab leaves the control.
    virtual bool focusNextPart(bool forward) = 0;
};

namespace FocusOrder {
// The controls under `scope` that Tab stops at, in order.
QList<QWidget*> chain(QWidget* scope);
// The control after (or before) `from` in `scope`, wrapping around; nullptr when none.
QWidget* next(QWidget* scope, QWidget* from, bool forward);
// Scrolls every scroll area around `widget` so that it is in view.
void reveal(QWidget* widget);
// Keeps keyboard focus across a rebuild of part of a view: the name of the focused view
// under `scope` (empty when focus is elsewhere or the view has no name), and then focus on
// the view of that name under `scope` again.
QString focusedName(const QWidget* scope);
void refocus(QWidget* scope, const QString& name);
}  // namespace FocusOrder
