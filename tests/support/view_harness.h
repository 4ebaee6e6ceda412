#pragma once

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class OverlayHost;
struct AppServices;
class OverlayRoute;

// The window a view lives in, as the app builds it: an overlay host filling a top-level
// widget, with a page (a blank one until setPage), and the application's services provided
// to every view in it (the process-wide ones when the harness is made, so install fakes
// first, or provide others later). Views find the host from any of their widgets, so sheets,
// dialogs and toasts open as in the app.
struct ViewHarness {
    explicit ViewHarness(QSize size = QSize(1280, 860));
    ~ViewHarness();

    // A harness already shown (a blank page), for views opened from the page; in the light or
    // the dark theme when `dark` is given, else in the app's.
    static std::unique_ptr<ViewHarness> shown(QSize size = QSize(1200, 800),
                                              std::optional<bool> dark = std::nullopt);

    // Makes `content` the page (owned by the host, the old one goes) and shows the window.
    void setPage(QWidget* content);
    // Provides `services` to the window's views instead.
    void provideServices(const AppServices& services);
    // Gives the window the light or the dark theme, whatever the app's mode is.
    void useTheme(bool dark);

    // The messages of the toasts on screen, oldest first.
    QStringList toastMessages() const;
    // The text of the loading overlay on top, or an empty text when none is shown.
    QString loadingCaption() const;
    OverlayRoute* topRoute() const;
    // The content of the top route while it is shown, else null.
    QWidget* topContent() const;
    // The top route's content when it is shown and a T.
    template <class T>
    T* top() const {
        return qobject_cast<T*>(topContent());
    }
    // The snack bar on screen: its message (empty when none) and its background colour.
    QString snackText() const;
    QColor snackColor() const;

    // Settles pending layouts and draws the window; with KLIPVANE_SCREENSHOT_DIR set the
    // picture is also written there as `name` to look at.
    QImage shot(const QString& name) const;

    std::unique_ptr<QWidget> window;
    OverlayHost* host = nullptr;
    QWidget* page = nullptr;
};

// Message catalogue in English, animations at zero length, the app's fonts: call once per test
// program (initTestCase).
void prepareViewTests();
// The message of the snack bar `host` shows, or an empty text when none is shown.
QString snackBarText(OverlayHost* host);
// Runs the posted events a few times over, so layouts that ripple up settle.
void settleViews(int rounds = 5);
// Writes `image` as `name` into KLIPVANE_SCREENSHOT_DIR when that is set.
void saveScreenshot(const QImage& image, const QString& name);
