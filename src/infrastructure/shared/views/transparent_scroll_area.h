#pragma once

#include <QScrollArea>

// A frameless scroll area that paints nothing of its own, so the surface it sits on shows
// through: it scrolls along `orientation` only (the other bar is off, the kit's AppScrollBar
// is the one shown) and its content follows its size.
class TransparentScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit TransparentScrollArea(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Vertical);

    // What the content paints behind its children: nothing (the surface shows through), or the
    // page background of the theme at its place (following the theme's changes).
    enum class ContentFill { none, window };

    // Sets the content; it stays see-through (QScrollArea turns its palette fill on, which this
    // turns off again) unless `fill` asks for the page background.
    void setContent(QWidget* content, ContentFill fill = ContentFill::none);
};
