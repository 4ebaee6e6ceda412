#pragma once

#include <QList>
#include <QRect>
#include <QStringList>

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
// The same in `root`'s coordinates.
QRect inkIn(QWidget* widget, const QWidget* root);
// How far the painted text of `widget` lies from the middle of its box, across (0: centred).
int offCentre(QWidget* widget);
// "left..right" of a box, for a message.
QString span(const QRect& box);

// What does not hold, one line per fault, so that one run names every check that fails.
class Faults {
public:
    void expect(bool holds, const QString& what);
    // Each box lies wholly left of the next one.
    void expectLeftToRight(const QList<QRect>& boxes, const QString& what);
    // What `label` paints is centred across `box` (in `root`'s coordinates) within a few pixels.
    void expectCentredOn(QWidget* label, const QRect& box, const QWidget* root, const QString& what);
    bool isEmpty() const { return m_lines.isEmpty(); }
    QString text() const { return m_lines.join(QLatin1Char('\n')); }

private:
    QStringList m_lines;
};
}  // namespace DirectionChecks
