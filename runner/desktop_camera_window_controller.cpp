/*
 * Runs one camera capture in a modal dialog. The controller wires the backend's preview frames to
 * DesktopCameraPreviewView, its readiness to the Capture button, and its photo and failure signals
 * to the outcome. The bridge calls configureSession(), then configureWindowLayout(), then shows
 * the window and calls startSession(). A taken photo is JPEG-encoded and written by writePhoto()
 * on the thread pool, locked and registered as a work file. complete() then stops the session,
 * hides the window and calls the completion once, whatever the outcome.
 */
#include "desktop_camera_window_controller.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "platform/files/work_file_locks.h"
#include "platform/files/work_file_registry.h"

namespace {
constexpr qreal kPreviewRadius = 18;

QString newPhotoName() {
    // The standard textual form of a UUID: upper-case hexadecimal digits and hyphens.
    return QStringLiteral("watermark_camera_") +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".jpg");
}
}  // namespace

DesktopCameraPreviewView::DesktopCameraPreviewView(QWidget* parent) : QWidget(parent) {
    // The view paints only inside its rounded rectangle, so it is not opaque: the background under
    // the cut-off corners must still be painted.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void DesktopCameraPreviewView::setFrame(const QImage& frame) {
    m_frame = frame;
    update();
}

void DesktopCameraPreviewView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kPreviewRadius, kPreviewRadius);
    painter.fillPath(clip, Qt::black);
    if (m_frame.isNull()) {
        return;
    }
    // Fill the area keeping the picture's aspect ratio; the overflow is cropped.
    const QSizeF scaled = QSizeF(m_frame.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    // The picture is centred, so a negative offset (here (672 - 675.6) / 2 = -1.8) crops the
    // overflow equally on both sides.
    const QRectF target(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    // The clip is set only after the black fill, so the picture's corners follow the rounded edge.
    painter.setClipPath(clip);
    painter.drawImage(target, m_frame);
}

QDialog* DesktopCameraWindowController::createWindow(QWidget* parent) {
    auto* window = new QDialog(
        parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    window->setWindowTitle(QStringLiteral("Capture Watermark"));
    // Window-modal: only the parent window is blocked while the dialog is open.
    window->setWindowModality(Qt::WindowModal);
    window->setFixedSize(kWindowWidth, kWindowHeight);
    // The controller owns the window: closing only hides it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
}

DesktopCameraWindowController::DesktopCameraWindowController(QDialog* window,
                                                             std::unique_ptr<CameraCaptureBackend> backend,
                                                             QString photoFolder, QObject* parent)
    : QObject(parent),
      m_captureSession(std::move(backend)),
      m_window(window),
      m_previewView(new DesktopCameraPreviewView),
      m_photoFolder(std::move(photoFolder)) {
    // Registered so that CameraCaptureError can travel through queued signal connections.
    qRegisterMetaType<CameraCaptureError>();
    // The view is the connection's context, so frames stop arriving once the view is destroyed.
    connect(m_captureSession.get(), &CameraCaptureBackend::previewFrameChanged, m_previewView.data(),
            &DesktopCameraPreviewView::setFrame);
    connect(m_captureSession.get(), &CameraCaptureBackend::photoCaptured, this,
            &DesktopCameraWindowController::onPhotoCaptured);
    connect(
        m_captureSession.get(), &CameraCaptureBackend::captureFailed, this,
        [this](const CameraCaptureError& error) { complete(DesktopCameraCaptureResult::failure(error)); });
    if (m_window) {
        // Escape and the window's close button reject the dialog: a cancel, so the waiting
        // call is always answered.
        connect(m_window, &QDialog::rejected, this, &DesktopCameraWindowController::cancelCapture);
    }
}

DesktopCameraWindowController::~DesktopCameraWindowController() {
    // Once configureWindowLayout() has put the view into the window's layout, the window owns it
    // and deletes it below. Only a view that has no parent is deleted here.
    if (m_previewView && !m_previewView->parent()) {
        delete m_previewView.data();
    }
    if (m_window) {
        // Disconnected first, so nothing the dialog emits while it is being deleted reaches
        // cancelCapture() on a controller that is being destroyed.
        m_window->disconnect(this);
        delete m_window.data();
    }
    // The session goes last, after the views that show its frames.
    m_captureSession.reset();
}

std::optional<CameraCaptureError> DesktopCameraWindowController::configureSession() {
    return m_captureSession->configureSession();
}

void DesktopCameraWindowController::configureWindowLayout() {
    if (!m_window) {
        return;
    }
    auto* container = new QVBoxLayout(m_window);
    container->setContentsMargins(24, 20, 24, 20);
    container->setSpacing(16);

    auto* title = new QLabel(QStringLiteral("Capture watermark image"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setTextFormat(Qt::PlainText);

    auto* subtitle =
        new QLabel(QStringLiteral("Frame your shot, then capture a photo to use as a watermark."));
    QFont subtitleFont = subtitle->font();
    subtitleFont.setPixelSize(12);
    subtitleFont.setWeight(QFont::Medium);
    subtitle->setFont(subtitleFont);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    // At most two lines.
    subtitle->setMaximumHeight(QFontMetrics(subtitleFont).lineSpacing() * 2);
    QPalette secondary = subtitle->palette();
    // Uses the palette's placeholder colour, so the subtitle reads as secondary text in the
    // current theme.
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    subtitle->setPalette(secondary);

    auto* textColumn = new QVBoxLayout;
    textColumn->setSpacing(4);
    textColumn->addWidget(title);
    textColumn->addWidget(subtitle);

    m_previewView->setFixedHeight(kPreviewHeight);

    m_cancelButton = new QPushButton(QStringLiteral("Cancel"));
    // Return always means Capture, even while Cancel has the focus.
    m_cancelButton->setAutoDefault(false);
    m_cancelButton->setDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, &DesktopCameraWindowController::cancelCapture);

    m_captureButton = new QPushButton(QStringLiteral("Capture"));
    m_captureButton->setDefault(true);
    m_captureButton->setAutoDefault(true);
    connect(m_captureButton, &QPushButton::clicked, this, &DesktopCameraWindowController::capturePhoto);
    // Capture is offered only while the camera takes a photo: not before it runs, nor while
    // the last photo is being taken (the camera would refuse it).
    m_captureButton->setEnabled(m_captureSession->isReadyForCapture());
    connect(m_captureSession.get(), &CameraCaptureBackend::readyForCaptureChanged, m_captureButton,
            [this](bool ready) {
                m_captureButton->setEnabled(ready);
                // Focus is given only when nothing in the dialog has it, so a user who is on
                // Cancel keeps it there.
                if (ready && m_window && !m_window->focusWidget()) {
                    m_captureButton->setFocus();
                }
            });

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(12);
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_cancelButton, 0, Qt::AlignVCenter);
    buttonRow->addWidget(m_captureButton, 0, Qt::AlignVCenter);

    container->addLayout(textColumn);
    container->addWidget(m_previewView);
    container->addStretch(1);
    container->addLayout(buttonRow);
    m_captureButton->setFocus();
}

void DesktopCameraWindowController::startSession() {
    m_captureSession->startSession();
}

void DesktopCameraWindowController::stopSession() {
    m_captureSession->stopSession();
}

void DesktopCameraWindowController::capturePhoto() {
    if (!m_captureSession->isReadyForCapture()) {
        return;
    }
    m_captureSession->capturePhoto();
}

void DesktopCameraWindowController::cancelCapture() {
    complete(DesktopCameraCaptureResult::cancelled());
}

DesktopCameraCaptureResult DesktopCameraWindowController::writePhoto(const QImage& photo,
                                                                     const QString& folder) {
    QByteArray data;
    // A null image, or one the JPEG writer cannot encode, leaves data empty and ends in error -5
    // below.
    if (!photo.isNull()) {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpg");
        if (!writer.write(photo)) {
            data.clear();
        }
    }
    if (data.isEmpty()) {
        return DesktopCameraCaptureResult::failure(
            CameraCaptureError::window(-5, QStringLiteral("Failed to read the captured photo.")));
    }
    const QString path = QDir(folder).absoluteFilePath(newPhotoName());
    // Made and held before it is written, and registered (a quit deletes it), so another
    // instance's start-up sweep leaves it while this one runs. Nothing reads it before it is
    // reported, and a failed write leaves nothing under the name.
    if (!WorkFileLocks::create(path)) {
        // errno is read at once, before any later call can overwrite it.
        const int error = errno;
        return DesktopCameraCaptureResult::failure(
            CameraCaptureError{QStringLiteral("QFile"), static_cast<int>(QFileDevice::OpenError),
                               QString::fromLocal8Bit(std::strerror(error))});
    }
    QFile file(path);
    // flush() moves Qt's buffer into the file and fsync() pushes it to the disk. The checks
    // short-circuit, so the first failure decides the error.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() ||
        !file.flush() || ::fsync(file.handle()) != 0) {
        const CameraCaptureError error{QStringLiteral("QFile"), static_cast<int>(file.error()),
                                       file.errorString()};
        file.close();
        // On failure the partial file and its lock are removed. On success the lock stays held
        // while the path is reported.
        QFile::remove(path);
        WorkFileLocks::release(path);
        return DesktopCameraCaptureResult::failure(error);
    }
    file.close();
    // Registered only after a complete, synced write.
    WorkFileRegistry::add(path);
    return DesktopCameraCaptureResult::success(path);
}

void DesktopCameraWindowController::onPhotoCaptured(const QImage& photo) {
    // Encoding and writing run on the thread pool; a photo that arrives after the outcome is
    // still written but never reported.
    auto* watcher = new QFutureWatcher<DesktopCameraCaptureResult>(this);
    // Runs on the controller's thread. The result is copied out before the watcher is scheduled
    // for deletion.
    connect(watcher, &QFutureWatcher<DesktopCameraCaptureResult>::finished, this, [this, watcher] {
        const DesktopCameraCaptureResult result = watcher->result();
        watcher->deleteLater();
        complete(result);
    });
    // QtConcurrent::run copies photo and m_photoFolder, and writePhoto is static, so the task
    // touches no controller state.
    watcher->setFuture(QtConcurrent::run(&DesktopCameraWindowController::writePhoto, photo, m_photoFolder));
}

void DesktopCameraWindowController::complete(const DesktopCameraCaptureResult& result) {
    // m_hasCompleted makes the first outcome final; a later failure, cancel or written photo is
    // ignored.
    if (m_hasCompleted) {
        return;
    }
    m_hasCompleted = true;
    // The session stops before the window hides and before the callback runs, because the callback
    // may schedule this controller's deletion.
    stopSession();
    // completion is emptied before it runs, so it can never be called twice.
    Completion done = std::exchange(completion, nullptr);
    if (m_window) {
        // Hiding is not a reject, so this does not come back as a cancel.
        m_window->hide();
    }
    if (done) {
        done(result);
    }
}
