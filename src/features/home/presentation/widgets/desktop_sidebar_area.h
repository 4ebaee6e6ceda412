#pragma once

#include <QPointer>
#include <QWidget>

class AnimationController;

// The sidebar's box on the left of the home screen: 288 wide when expanded, 104 when
// collapsed, every change animated over 260 ms (ease-in-out cubic). It clips what it holds
// and reports its width as it changes, so the sidebar can stay compact until the box is full.
class DesktopSidebarArea : public QWidget {
    Q_OBJECT
public:
    DesktopSidebarArea(int expandedWidth, int collapsedWidth, int durationMs, QWidget* parent = nullptr);

    // Moves towards the collapsed or expanded width.
    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return m_collapsed; }
    // Whether the box has reached the expanded width.
    bool isFullWidth() const { return width() >= m_expanded; }

    // The sidebar shown in the box (owned; a new one replaces the old one).
    void setSidebar(QWidget* sidebar);
    QWidget* sidebar() const { return m_sidebar; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void widthChanged(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyWidth();

    int m_expanded;
    int m_collapsedWidth;
    bool m_collapsed = false;
    AnimationController* m_animation = nullptr;
    QPointer<QWidget> m_sidebar;
};
