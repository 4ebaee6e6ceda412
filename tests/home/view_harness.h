#pragma once

#include <QStringList>
#include <QWidget>
#include <memory>

class OverlayHost;
class OverlayRoute;

// A main window for view tests: an overlay host whose page is `page`, shown offscreen.
struct ViewHarness {
    explicit ViewHarness(QSize size = QSize(1280, 860));
    ~ViewHarness();

    // Makes `content` the page (owned by the host) and shows the window.
    void setPage(QWidget* content);

    // The messages of the toasts on screen, oldest first.
    QStringList toastMessages() const;
    // The text of the loading overlay on top, or an empty text when none is shown.
    QString loadingCaption() const;
    OverlayRoute* topRoute() const;

    std::unique_ptr<QWidget> window;
    OverlayHost* host = nullptr;
};

// Message catalogue in English, animations at zero length: call once per test program.
void prepareViewTests();
