#pragma once

#include <QScrollArea>

// A frameless scroll area that paints nothing of its own, so the surface it sits on shows
// through: it scrolls along `orientation` only (the other bar is off) and its content follows
// its size.
class TransparentScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit TransparentScrollArea(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Vertical);

    // Sets the content and keeps it see-through too (QScrollArea turns its fill on).
    void setContent(QWidget* content);
};
