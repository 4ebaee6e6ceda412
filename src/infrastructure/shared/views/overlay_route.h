#pragma once

#include <QCoroTask>
#include <QMargins>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "infrastructure/shared/theme/app_palette.h"

class AnimationController;
class OverlayHost;

// Where a route's content sits and how it comes in.
enum class RouteKind {
    SidePanel,    // docked to the right edge, full height, slides in from the right
    Dialog,       // centred, fades in
    BottomSheet,  // rises from the bottom edge
    Page,         // fills the window, slides in from the right
};

struct RouteOptions {
    RouteKind kind = RouteKind::Dialog;
    QColor barrierColor = QColor::fromRgba(AppPalette::barrier);
    // A click on the barrier and Escape close the route only when true.
    bool dismissible = true;
    int transitionMs = 150;
    int reverseTransitionMs = -1;    // -1: same as transitionMs
    int panelWidth = 450;            // SidePanel
    int maxWidth = 0;                // Dialog, BottomSheet: 0 = the content's own width
    QMargins inset{40, 24, 40, 24};  // Dialog: the least gap to the window's edges
    QString name;                    // for logs and tests

    // The application's side sheet (450 wide, 300 ms, ease-out/ease-in cubic).
    static RouteOptions sidePanel(bool dismissible = true);
    static RouteOptions dialog(bool dismissible = true,
                               QColor barrier = QColor::fromRgba(AppPalette::barrier));
    static RouteOptions bottomSheet(bool dismissible = true);
    static RouteOptions page();
};

// What a closed route answered; shared so the answer outlives the route's widgets.
struct RouteOutcome {
    bool done = false;
    std::optional<QVariant> value;
    std::vector<std::coroutine_handle<>> waiters;
};

// One overlay route: its barrier (the whole window) and its content. Made by OverlayHost.
class OverlayRoute : public QWidget {
    Q_OBJECT
public:
    const RouteOptions& options() const { return m_options; }
    QWidget* content() const { return m_content; }
    // Pushed and not yet closed.
    bool isShown() const { return !m_closing; }
    // The content's place when fully shown.
    QRect restingContentRect() const;

    // Completes with the value the route was closed with, or nothing.
    QCoro::Task<std::optional<QVariant>> result() const;

Q_SIGNALS:
    // The route was closed (its exit animation may still run).
    void closed();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    friend class OverlayHost;
    OverlayRoute(OverlayHost* host, const RouteOptions& options);
    void setContent(QWidget* content);
    void enter();
    // Marks the route closed, answers its waiters (queued) and runs the exit animation.
    void leave(std::optional<QVariant> value);
    void layoutContent();

    RouteOptions m_options;
    QPointer<OverlayHost> m_host;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_focusBefore;
    AnimationController* m_animation = nullptr;
    std::shared_ptr<RouteOutcome> m_outcome;
    bool m_closing = false;
    bool m_pressOnBarrier = false;
};
