#pragma once

#include <QScrollBar>

class QAbstractScrollArea;

// The kit's scroll bar, in the look of ScrollBarTheme at its place: a thin rounded handle on
// a clear track, without arrows, the track kept clear of the bar's ends so that it fits the
// rounded panels it runs along. The mouse and the wheel work as on any scroll bar: the handle
// drags, a click on the track pages.
class AppScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit AppScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Gives both bars of `area` to the kit's bar.
    static void install(QAbstractScrollArea* area);

    // The track and the handle as laid out now, in this bar's coordinates (the handle across
    // the whole thickness; the painted handle is the token's width, centred in it).
    QRect trackRect() const;
    QRect handleRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};
