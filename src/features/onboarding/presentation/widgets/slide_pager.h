#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "infrastructure/shared/views/motion.h"

// A horizontal paged view: one page fills the view, the others lie beside it. Pages move by
// animateToPage, by dragging with the mouse (released past a third of the width, or flicked,
// it settles on the next page) and by horizontal wheel or touchpad scrolling.
// currentPage() is the page that fills most of the view; pageChanged reports each change,
// however the pages moved.
class SlidePager : public QWidget {
    Q_OBJECT
public:
    explicit SlidePager(QWidget* parent = nullptr);

    void addPage(QWidget* page);
    int count() const { return int(m_pages.size()); }
    QWidget* page(int index) const { return m_pages.value(index); }
    int currentPage() const { return m_current; }
    // The scroll position in pages (1.5: halfway between the second and the third).
    double position() const { return m_position; }

    void animateToPage(int index, int durationMs, Curve curve);
    void jumpToPage(int index);

Q_SIGNALS:
    void pageChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void setPosition(double position);
    void settle(int index);
    void layoutPages();
    double maxPosition() const { return std::max(0, count() - 1); }

    QList<QPointer<QWidget>> m_pages;
    AnimationController* m_animation = nullptr;
    double m_position = 0.0;
    double m_from = 0.0;
    double m_to = 0.0;
    int m_current = 0;
    bool m_dragging = false;
    bool m_dragArmed = false;
    QPoint m_pressAt;
    double m_pressPosition = 0.0;
    qint64 m_lastMoveAt = 0;
    double m_velocity = 0.0;  // pages per second while dragging
    double m_lastMoveX = 0.0;
    double m_wheelAccumulated = 0.0;

    static constexpr int kSettleMs = 300;
    static constexpr int kDragSlop = 8;
};
