#pragma once

#include <QScrollArea>

// A frameless scroll area that paints nothing of its own, so the surface it sits on shows
// through: it scrolls along `orientation` only (the other bar is off) and its content follows
// its size.
class TransparentScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit TransparentScrollArea(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Vertical);

    // What the content paints behind its children: nothing (the surface shows through), or the
    // window's background colour of its palette.
    enum class ContentFill { none, window };

    // Sets the content; it stays see-through (QScrollArea turns its fill on) unless `fill` says
    // otherwise.
    void setContent(QWidget* content, ContentFill fill = ContentFill::none);
};
