#pragma once

#include <QCoroTask>
#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>

class OverlayHost;

// A main window with its overlay host for the gallery view tests: English catalogue, the Sora
// faces, zero-length animations, the chosen theme.
struct GalleryTestWindow {
    explicit GalleryTestWindow(QSize size = QSize(1200, 800), bool dark = false);
    ~GalleryTestWindow();

    // The top route's content when it is a T.
    template <class T>
    T* top() const {
        return qobject_cast<T*>(topContent());
    }
    QWidget* topContent() const;
    // The snack bar on screen: its text and background colour.
    QString snackText() const;
    QColor snackColor() const;
    // Processes events, grabs the window and writes it to KLIPVANE_SCREENSHOT_DIR when set.
    QImage shot(const QString& name) const;

    std::unique_ptr<QWidget> window;
    OverlayHost* host = nullptr;
};

void prepareGalleryViewTests();
// Presses and releases the left button at the widget's centre.
void clickWidget(QWidget* widget);

struct PathOutcome {
    bool done = false;
    std::optional<QString> value;
};
std::shared_ptr<PathOutcome> capturePath(QCoro::Task<std::optional<QString>> task);
