#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

#include "infrastructure/shared/views/overlay_route.h"

class ToastView;
class SnackBarView;

enum class ToastKind { Info, Error };

struct SnackBarRequest {
    SnackBarRequest(QString text, std::optional<QColor> backgroundColor = std::nullopt,
                    std::optional<QColor> foregroundColor = std::nullopt, int duration = 4000)
        : message(std::move(text)),
          background(backgroundColor),
          foreground(foregroundColor),
          durationMs(duration) {}

    QString message;
    std::optional<QColor> background;  // the theme's snack-bar colour when absent
    std::optional<QColor> foreground;  // the theme's snack-bar text colour when absent
    int durationMs = 4000;
};

using RouteHandle = QPointer<OverlayRoute>;
// Builds a route's content as a child of `parent` (so the content finds the host at once).
using ContentBuilder = std::function<QWidget*(QWidget* parent)>;

// The layers of one main window, bottom to top: the page, the overlay routes (side sheets,
// dialogs, bottom sheets, full-window pages) with their barriers, snack bars, toasts, and a
// cover that lies above everything (the maintenance screen) while the rest keeps its state.
//
// Views reach it with OverlayHost::of(this) and open every sheet, dialog, toast and snack
// bar through it. Results arrive asynchronously; a caller checks that it is still shown
// before it touches itself again. Escape closes the top route when it is dismissible.
class OverlayHost : public QWidget {
    Q_OBJECT
public:
    // Fills `parent` and follows its size.
    explicit OverlayHost(QWidget* parent);
    ~OverlayHost() override;

    // The host of the window `widget` lives in (nullptr when there is none).
    static OverlayHost* of(const QWidget* widget);

    // The base page (owned; a new one replaces and deletes the old one).
    void setPage(QWidget* page);
    QWidget* page() const { return m_page; }

    // Opens a route above the others and returns its handle at once.
    RouteHandle push(const RouteOptions& options, const ContentBuilder& builder);
    // Opens a route and completes with the value it is closed with (nothing when dismissed).
    QCoro::Task<std::optional<QVariant>> open(const RouteOptions& options, const ContentBuilder& builder);
    // Closes that route (whatever lies above it stays). False when it is not shown.
    bool close(OverlayRoute* route, std::optional<QVariant> result = std::nullopt);
    // Closes the route that holds `within` (a view closing its own sheet or dialog).
    static bool pop(const QWidget* within, std::optional<QVariant> result = std::nullopt);
    static OverlayRoute* routeOf(const QWidget* widget);
    bool isShown(const OverlayRoute* route) const;
    OverlayRoute* topRoute() const;
    QList<OverlayRoute*> routes() const;

    void showToast(const QString& message, ToastKind kind = ToastKind::Info);
    QList<QWidget*> toasts() const;

    // Snack bars show one at a time, in order, at the bottom centre. A request made from
    // inside the cover shows above the cover.
    void showSnackBar(const SnackBarRequest& request, const QWidget* from = nullptr);
    void hideCurrentSnackBar();
    QWidget* currentSnackBar() const;

    // The cover above every other layer (owned; nullptr removes and deletes it).
    void setCover(QWidget* cover);
    QWidget* cover() const { return m_cover; }

Q_SIGNALS:
    void routesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void restack();
    void layoutToasts();
    void layoutSnackBar();
    void showNextSnackBar();
    void dismissToast(ToastView* toast);
    QWidget* modalLayer() const;
    void focusLayer(QWidget* layer, QWidget* preferred = nullptr);

    QPointer<QWidget> m_page;
    QList<QPointer<OverlayRoute>> m_routes;
    QList<QPointer<ToastView>> m_toasts;
    QList<std::pair<SnackBarRequest, bool>> m_snackQueue;
    QPointer<SnackBarView> m_snackBar;
    bool m_snackAboveCover = false;
    QPointer<QWidget> m_cover;
    QPointer<QWidget> m_focusBeforeCover;
};
