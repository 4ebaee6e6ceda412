#pragma once

#include <QWidget>

// A box without a layout that places its views itself and whose height follows its width
// (rows that stack when narrow, headers whose titles go under their icon). Without a layout,
// nothing would pass on a view's request for a new size (a translation, a tag added): the box
// takes it, asks its own parent for room and places its views again, as it does on a resize
// and a change of direction. Subclasses answer heightForWidth() and place().
class SelfPlacingBox : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    bool hasHeightForWidth() const override { return true; }

protected:
    // Sets the views' geometry for the current width.
    virtual void place() = 0;

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
