/*
 * Drives the capturePhoto method of the desktop camera bridge end to end through a Qt capture
 * backend whose session parts are fakes. It checks the capture window, the readiness of its
 * button, the replies and the saved files. Each test builds a rig that owns a shown main window
 * and the bridge over it. The bridge's session factory wraps a fresh parts object, first passed
 * through the rig's setUp hook, so a test injects faults by setting setUp before call. Replies are
 * decoded into the rig's list as the bridge answers, so tests count them after pumping events.
 */
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "desktop_camera_bridge.h"
#include "desktop_camera_window_controller.h"
#include "fake_camera_session_parts.h"
#include "platform/camera/qt_camera_capture_backend.h"
#include "platform/channel/method_codec.h"
#include "platform/paths/app_paths.h"
#include "support/test_environment.h"

namespace {
// The bridge over a main window, its capture sessions being the Qt session on camera parts
// that behave as Qt 6.4's do.
struct QtCameraRig {
    // Declared first, so it is built before every other member and destroyed after all of them.
    TestEnvironment environment;
    QWidget mainWindow;
    // Read by the bridge through services.photoFolder when it needs the folder; photos() lists the
    // same folder.
    QString photoFolder = AppPaths::temporaryDir();
    // Applied to each new parts object before the backend receives it. It must be set before call,
    // because the parts are made during the call.
    std::function<void(FakeCameraSessionParts&)> setUp = [](FakeCameraSessionParts&) {};
    // Tracks the most recently made parts. Being a QPointer, it turns null once the session
    // deletes them, which the set-up error test uses to see that they were released.
    QPointer<FakeCameraSessionParts> parts;
    int partsMade = 0;
    std::unique_ptr<DesktopCameraBridge> bridge;
    QList<MethodReply> replies;

    QtCameraRig() {
        mainWindow.resize(800, 700);
        mainWindow.show();
        DesktopCameraBridge::Services services;
        services.access = std::make_shared<SystemCameraAccess>();
        // Each capture session is a new Qt backend given a factory for its parts. The factory runs
        // setUp, remembers the raw pointer and counts how many parts were made.
        services.createCaptureSession = [this] {
            return std::make_unique<QtCameraCaptureBackend>([this] {
                auto made = std::make_unique<FakeCameraSessionParts>();
                setUp(*made);
                // Taken before the return moves ownership to the backend; from then on the
                // QPointer only observes the object's lifetime.
                parts = made.get();
                ++partsMade;
                return made;
            });
        };
        services.photoFolder = [this] { return photoFolder; };
        bridge = std::make_unique<DesktopCameraBridge>(&mainWindow, std::move(services));
    }

    // Sends capturePhoto with no arguments. Nothing is returned here: the decoded reply is
    // appended to replies whenever the bridge answers. For set-up errors that happens before call
    // returns; for photos and camera errors it happens on a later event.
    void call() {
        bridge->handle(MethodCall{QStringLiteral("capturePhoto"), QVariantMap{}},
                       MethodResult(
                           [this](const QByteArray& envelope) {
                               replies << StandardMethodCodec::instance().decodeEnvelope(envelope);
                           },
                           &StandardMethodCodec::instance()));
    }
    // Null when the bridge holds no window controller, as after a set-up error. window() and
    // captureButton() hand that null on instead of dereferencing it.
    DesktopCameraWindowController* controller() const { return bridge->cameraWindowController(); }
    QDialog* window() const { return controller() ? controller()->window() : nullptr; }
    QPushButton* captureButton() const { return controller() ? controller()->captureButton() : nullptr; }
    QStringList photos() const {
        // Only files with the capture prefix are counted, so other files in the shared temporary
        // folder do not disturb the counts.
        return QDir(photoFolder).entryList({QStringLiteral("watermark_camera_*")}, QDir::Files);
    }
    bool captureWindowVisible() const {
        // Searches every top-level widget by title instead of asking the controller, so it also
        // finds a capture dialog that shows without one.
        const auto windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [](QWidget* widget) {
            return widget->isVisible() && widget->windowTitle() == QLatin1String("Capture Watermark");
        });
    }
};

// The QtTest macros return only from this helper on failure. The failure is still recorded, but
// the calling test runs on past it.
void compareError(const MethodReply& reply, const QString& code, const QString& message) {
    QVERIFY(reply.isError());
    QCOMPARE(reply.error().code, code);
    QCOMPARE(reply.error().message, message);
}
}  // namespace

class QtCameraCaptureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Registered once before any test, so the type can be used with QVariant and queued
    // connections.
    void initTestCase() { qRegisterMetaType<CameraCaptureError>(); }

    // Until the camera runs, Capture is off and Return does nothing; then both take a photo.
    void captureIsOfferedOnlyOnceTheCameraIsReady() {
        QtCameraRig rig;
        rig.call();
        QDialog* window = rig.window();
        QVERIFY(window && window->isVisible());
        // The fake camera has not reported itself ready yet, so Capture starts disabled.
        QVERIFY(!rig.captureButton()->isEnabled());
        // The picture is written only when the screenshot directory variable is set.
        const QString dir = qEnvironmentVariable("KLIPVANE_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            window->grab().save(dir + QStringLiteral("/camera_capture_window_not_ready.png"));
        }
        // A Return before readiness must not reach the parts: captureCalls stays 0.
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(rig.parts->captureCalls, 0);
        // Pumps events until the fake camera's start completes and the button turns on.
        QTRY_VERIFY(rig.captureButton()->isEnabled());
        QCOMPARE(rig.parts->starts, 1);
        QVERIFY(!rig.controller()->previewView()->frame().isNull());
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(rig.parts->captureCalls, 1);
        // A capture was requested but no photo has come back, so there is no reply yet.
        QVERIFY(rig.replies.isEmpty());
    }

    // A second press before the first photo arrives changes nothing: the first photo is the
    // answer, and the capture does not fail.
    void aSecondPressBeforeThePhotoChangesNothing_data() {
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("readinessLags");
        QTest::newRow("Return twice") << "return" << false;
        QTest::newRow("Capture clicked twice") << "click" << false;
        // Here the camera still reports ready after the first press. The button stays enabled, so
        // the second press reaches the parts, which refuse it.
        QTest::newRow("refused by a camera that still reports ready") << "return" << true;
    }
    void aSecondPressBeforeThePhotoChangesNothing() {
        QFETCH(QString, press);
        QFETCH(bool, readinessLags);
        QtCameraRig rig;
        rig.setUp = [readinessLags](FakeCameraSessionParts& parts) { parts.readinessLags = readinessLags; };
        rig.call();
        // Guarded because the dialog may be deleted once the photo arrives; the last check accepts
        // either null or hidden.
        QPointer<QDialog> window = rig.window();
        QTRY_VERIFY(rig.captureButton()->isEnabled());
        const auto pressCapture = [&] {
            if (press == QLatin1String("return")) {
                QTest::keyClick(window, Qt::Key_Return);
            } else {
                QTest::mouseClick(rig.captureButton(), Qt::LeftButton);
            }
        };
        pressCapture();
        QVERIFY(rig.parts->hasPendingPhoto());
        // Normally the press disables Capture at once. With lagging readiness it stays enabled,
        // which lets the second press through.
        QCOMPARE(rig.captureButton()->isEnabled(), readinessLags);
        pressCapture();
        // One refusal in the lagging row, and none otherwise, because the disabled button blocks
        // the second press.
        QCOMPARE(rig.parts->refused, readinessLags ? 1 : 0);
        // The camera's answer to a refused press comes on a later turn; the window stays.
        QTest::qWait(20);
        QVERIFY(rig.replies.isEmpty());
        QVERIFY(window->isVisible());

        // Delivers a 320x240 test frame to the pending capture, completing the first press.
        rig.parts->takePhoto(FakeCameraCaptureBackend::testFrame(QSize(320, 240)));
        QTRY_COMPARE(rig.replies.size(), 1);
        QVERIFY2(rig.replies[0].isSuccess(),
                 qPrintable(rig.replies[0].isError() ? rig.replies[0].error().message : QString()));
        // The success value is the saved file's path, a .jpg that must exist on disk.
        const QString path = rig.replies[0].value().toString();
        QVERIFY(path.endsWith(QLatin1String(".jpg")));
        QVERIFY(QFileInfo::exists(path));
        // Exactly one photo file means the second press saved nothing extra.
        QCOMPARE(rig.photos().size(), 1);
        QVERIFY(!window || !window->isVisible());
    }

    // What Qt reports while the session is put together is a set-up error: no window shows and
    // the camera never starts.
    void setUpErrorsAreAnsweredBeforeTheWindowShows_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("no video input") << "noDevice"
                                        << "No camera device was found.";
        QTest::newRow("camera not created") << "construction"
                                            << "Failed to initialize camera";
        QTest::newRow("camera error while joining") << "join"
                                                    << "Device or resource busy";
        QTest::newRow("camera without a backend") << "cameraUnavailable"
                                                  << "Unable to connect to the camera input.";
        QTest::newRow("capture without a backend") << "captureUnavailable"
                                                   << "Unable to configure photo output.";
    }
    void setUpErrorsAreAnsweredBeforeTheWindowShows() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QtCameraRig rig;
        // Each row switches on one fault in the parts. The final else covers captureUnavailable.
        rig.setUp = [fault, message](FakeCameraSessionParts& parts) {
            if (fault == QLatin1String("noDevice")) {
                parts.hasDevice = false;
            } else if (fault == QLatin1String("construction")) {
                parts.constructionError = QCamera::CameraError;
            } else if (fault == QLatin1String("join")) {
                // The row's message doubles as the join error text, so the reply must carry the
                // camera's own words unchanged.
                parts.joinError = message;
            } else if (fault == QLatin1String("cameraUnavailable")) {
                parts.cameraAvailable = false;
            } else {
                parts.imageCaptureAvailable = false;
            }
        };
        rig.call();
        // A plain QCOMPARE with no waiting: set-up errors are answered before call returns.
        QCOMPARE(rig.replies.size(), 1);
        compareError(rig.replies[0], QStringLiteral("camera_setup_failed"), message);
        // One parts object was made, so the bridge did not try a second session.
        QCOMPARE(rig.partsMade, 1);
        QVERIFY(!rig.parts);  // released with the session
        QVERIFY(!rig.controller());
        QVERIFY(!rig.captureWindowVisible());
        // Nothing is left waiting after the error reply.
        QVERIFY(!rig.bridge->hasPendingResult());
    }

    // The camera's own errors once the window shows end the capture with the camera's text;
    // the window closes instead of waiting for ever.
    void cameraErrorsAfterTheWindowShowsEndTheCapture_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("device busy when started") << "start"
                                                  << "Device or resource busy";
        QTest::newRow("camera lost while waiting") << "lost"
                                                   << "Camera disconnected";
        QTest::newRow("photo failed") << "photo"
                                      << "Could not capture the frame";
    }
    void cameraErrorsAfterTheWindowShowsEndTheCapture() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QtCameraRig rig;
        // Only the start fault is injected before call; lost and photo faults are injected once
        // the camera is ready.
        if (fault == QLatin1String("start")) {
            rig.setUp = [message](FakeCameraSessionParts& parts) { parts.startError = message; };
        }
        rig.call();
        QPointer<QDialog> window = rig.window();
        QVERIFY(window && window->isVisible());
        if (fault == QLatin1String("lost")) {
            QTRY_VERIFY(rig.captureButton()->isEnabled());
            // Fails the running camera while no capture is pending.
            rig.parts->failCamera(message);
        } else if (fault == QLatin1String("photo")) {
            QTRY_VERIFY(rig.captureButton()->isEnabled());
            // Presses Return first so a photo is pending when it fails.
            QTest::keyClick(window, Qt::Key_Return);
            rig.parts->failPhoto(message);
        }
        // Camera errors arrive on later events, so this waits for the single reply.
        QTRY_COMPARE(rig.replies.size(), 1);
        compareError(rig.replies[0], QStringLiteral("camera_capture_failed"), message);
        QVERIFY(!window || !window->isVisible());
        QVERIFY(!rig.bridge->hasPendingResult());
        QVERIFY(rig.photos().isEmpty());
        // A new capture can start at once.
        rig.setUp = [](FakeCameraSessionParts&) {};
        rig.call();
        // The controller may not exist yet when polling begins, so the button is null-checked
        // inside the wait.
        QTRY_VERIFY(rig.captureButton() && rig.captureButton()->isEnabled());
    }
};

// QTEST_MAIN builds a QApplication here, because the tests create widgets.
QTEST_MAIN(QtCameraCaptureTest)
#include "tst_qt_camera_capture.moc"
