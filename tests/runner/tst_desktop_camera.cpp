/*
 * Tests the desktop camera bridge end to end: a capturePhoto call passes a permission check, sets
 * up a capture session and shows a capture window, and it is answered exactly once with a photo
 * path, null on cancel, or an error code and message. CameraRig builds the bridge over a shown
 * main window with a FakeCameraAccess and a factory of FakeCameraCaptureBackend sessions, and it
 * decodes each reply envelope into a list. The tests drive the window with clicks and keys, feed
 * the fake session photos or failures, and then check the replies, the files in the photo folder
 * and whether the controller and session are gone.
 */
#include <QCameraDevice>
#include <QDialog>
#include <QDir>
#include <QImageReader>
#include <QMediaDevices>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <memory>

#include "desktop_camera_bridge.h"
#include "desktop_camera_window_controller.h"
#include "fake_camera_capture_backend.h"
#include "platform/camera/qt_camera_capture_backend.h"
#include "platform/channel/binary_messenger.h"
#include "platform/channel/method_codec.h"
#include "platform/paths/app_paths.h"
#include "support/test_environment.h"
#include "support/wait_for_task.h"

namespace {
// One bridge over a main window, with a fake permission and fake capture sessions.
struct CameraRig {
    // Members are destroyed in reverse order, so the bridge goes first and the environment last.
    TestEnvironment environment;
    // Held by pointer so the "main window gone" row can destroy it before the call.
    std::unique_ptr<QWidget> mainWindow = std::make_unique<QWidget>();
    std::shared_ptr<FakeCameraAccess> access = std::make_shared<FakeCameraAccess>();
    // Copied into each session when it is created, so changing it affects only the next session.
    std::optional<CameraCaptureError> setupError;
    // Points at the latest session and becomes null once that session object is destroyed, which
    // the tests read as the session being let go.
    QPointer<FakeCameraCaptureBackend> backend;
    QString photoFolder = AppPaths::temporaryDir();
    std::unique_ptr<DesktopCameraBridge> bridge;
    QList<MethodReply> replies;

    CameraRig() {
        mainWindow->resize(800, 700);
        mainWindow->show();
        DesktopCameraBridge::Services services;
        services.access = access;
        // The factory captures this; that is valid because the bridge, declared after these
        // members, is destroyed before them.
        services.createCaptureSession = [this] {
            auto session = std::make_unique<FakeCameraCaptureBackend>();
            session->setupError = setupError;
            backend = session.get();
            return session;
        };
        services.photoFolder = [this] { return photoFolder; };
        bridge = std::make_unique<DesktopCameraBridge>(mainWindow.get(), std::move(services));
    }

    // The callback keeps a reference to `into`, so the list must outlive any reply the bridge
    // sends later.
    MethodResult resultInto(QList<MethodReply>& into) {
        return MethodResult(
            [&into](const QByteArray& envelope) {
                into << StandardMethodCodec::instance().decodeEnvelope(envelope);
            },
            &StandardMethodCodec::instance());
    }
    // Every call asks for the "rear" device; with no list given, the reply goes to replies.
    void call(const QString& method = QStringLiteral("capturePhoto"), QList<MethodReply>* into = nullptr) {
        const QVariantMap arguments{{QStringLiteral("preferredCameraDevice"), QStringLiteral("rear")}};
        bridge->handle(MethodCall{method, arguments}, resultInto(into ? *into : replies));
    }
    DesktopCameraWindowController* controller() const { return bridge->cameraWindowController(); }
    QDialog* window() const { return controller() ? controller()->window() : nullptr; }
    // Counts only the files named watermark_camera_* in the photo folder, so other temporary files
    // do not interfere.
    QStringList photos() const {
        return QDir(photoFolder).entryList({QStringLiteral("watermark_camera_*")}, QDir::Files);
    }
};

void compareError(const MethodReply& reply, const QString& code, const QString& message) {
    QVERIFY(reply.isError());
    QCOMPARE(reply.error().code, code);
    QCOMPARE(reply.error().message, message);
    // An error reply must carry no details: either none at all or an explicit null.
    QVERIFY(!reply.error().details.isValid() || reply.error().details.isNull());
}
}  // namespace

class DesktopCameraTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Registered so CameraCaptureError can travel in the fake session's captureFailed signal.
    void initTestCase() { qRegisterMetaType<CameraCaptureError>(); }

    void theChannelReachesTheBridgeAndOtherMethodsAreNotImplemented() {
        CameraRig rig;
        BinaryMessenger messenger;
        MethodChannel host(QString::fromLatin1(DesktopCameraBridge::kChannelName), &messenger);
        rig.bridge->attachTo(host);
        // The app side uses the channel name literally, so this test reaches the bridge only while
        // kChannelName has the same value.
        MethodChannel app(QStringLiteral("vanekit/desktop_camera"), &messenger);

        // Not waited for yet: the reply stays pending while the window is shown.
        auto capture =
            app.invoke(QStringLiteral("capturePhoto"), QVariantMap{{"preferredCameraDevice", "rear"}});
        QTRY_VERIFY(rig.window() && rig.window()->isVisible());
        // Another method while the capture waits: not implemented, and the capture goes on.
        const MethodReply other = TestTasks::waitFor(app.invoke(QStringLiteral("pickVideo")));
        QVERIFY(other.isNotImplemented());
        QVERIFY(rig.bridge->hasPendingResult());
        // The cancel answers the pending capture with a success whose value is null.
        rig.controller()->cancelCapture();
        const MethodReply reply = TestTasks::waitFor(std::move(capture));
        QVERIFY(reply.isSuccess());
        QVERIFY(reply.value().isNull());
    }

    void everyFailureIsAnsweredWithItsCode_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("promptAnswer");  // -1 none, 0 refused, 1 granted
        // Negative codes go to CameraCaptureError::window as they are, together with the row's
        // message.
        QTest::addColumn<int>("setupCode");     // 0 none, 1 framework error, else a window code
        QTest::addColumn<int>("captureFault");  // 0 none, 1 framework error, 2 unreadable photo
        QTest::addColumn<bool>("windowGone");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        const int authorized = int(CameraAuthorizationStatus::authorized);
        QTest::newRow("restricted") << int(CameraAuthorizationStatus::restricted) << -1 << 0 << 0 << false
                                    << "camera_permission_denied"
                                    << "Camera access is not available for this app.";
        QTest::newRow("denied") << int(CameraAuthorizationStatus::denied) << -1 << 0 << 0 << false
                                << "camera_permission_denied"
                                << "Camera access is not available for this app.";
        QTest::newRow("prompt refused") << int(CameraAuthorizationStatus::notDetermined) << 0 << 0 << 0
                                        << false << "camera_permission_denied"
                                        << "Camera access was denied.";
        QTest::newRow("unknown status")
            << int(CameraAuthorizationStatus::unknown) << -1 << 0 << 0 << false << "camera_unavailable"
            << "Camera authorization status is unknown.";
        QTest::newRow("main window gone") << authorized << -1 << 0 << 0 << true << "window_unavailable"
                                          << "Unable to present the desktop camera window.";
        QTest::newRow("no device") << authorized << -1 << -2 << 0 << false << "camera_setup_failed"
                                   << "No camera device was found.";
        QTest::newRow("input refused") << authorized << -1 << -3 << 0 << false << "camera_setup_failed"
                                       << "Unable to connect to the camera input.";
        QTest::newRow("no photo output") << authorized << -1 << -4 << 0 << false << "camera_setup_failed"
                                         << "Unable to configure photo output.";
        QTest::newRow("camera input error") << authorized << -1 << 1 << 0 << false << "camera_setup_failed"
                                            << "Device busy";
        QTest::newRow("capture error") << authorized << -1 << 0 << 1 << false << "camera_capture_failed"
                                       << "Capture stalled";
        QTest::newRow("unreadable photo") << authorized << -1 << 0 << 2 << false << "camera_capture_failed"
                                          << "Failed to read the captured photo.";
    }

    void everyFailureIsAnsweredWithItsCode() {
        QFETCH(int, status);
        QFETCH(int, promptAnswer);
        QFETCH(int, setupCode);
        QFETCH(int, captureFault);
        QFETCH(bool, windowGone);
        QFETCH(QString, code);
        QFETCH(QString, message);
        // Trace of "no device": setupCode -2 gives setupError = window(-2, "No camera device was
        // found."), configureSession returns it, and the reply is camera_setup_failed with that
        // message.
        CameraRig rig;
        rig.access->status = CameraAuthorizationStatus(status);
        if (setupCode == 1) {
            rig.setupError = CameraCaptureError{QStringLiteral("QCamera"), 3, QStringLiteral("Device busy")};
        } else if (setupCode != 0) {
            rig.setupError = CameraCaptureError::window(setupCode, message);
        }
        if (windowGone) {
            // Destroying the main window before the call makes the bridge answer
            // window_unavailable.
            rig.mainWindow.reset();
        }
        rig.call();
        if (promptAnswer >= 0) {
            QCOMPARE(rig.access->prompts, 1);
            // A pending prompt holds back the reply until the answer arrives.
            QVERIFY(rig.replies.isEmpty());
            // The system answers on a thread of its own.
            auto answer = rig.access->pendingAnswer;
            std::unique_ptr<QThread> system(
                QThread::create([answer, promptAnswer] { answer(promptAnswer == 1); }));
            system->start();
            system->wait();
        }
        if (captureFault != 0) {
            QVERIFY(rig.window() && rig.window()->isVisible());
            // The controller's capture asks the session, which only counts the request; the fault
            // is delivered by hand right after.
            rig.controller()->capturePhoto();
            if (captureFault == 1) {
                rig.backend->deliverFailure(CameraCaptureError{QStringLiteral("QImageCapture"), 1, message});
            } else {
                // A null image stands for a photo that cannot be read.
                rig.backend->deliverPhoto(QImage());
            }
        }
        QTRY_COMPARE(rig.replies.size(), 1);
        compareError(rig.replies[0], code, message);
        QVERIFY(!rig.bridge->hasPendingResult());
        QVERIFY(!rig.controller());
        QVERIFY(rig.photos().isEmpty());
        if (setupCode != 0) {
            // Checked before any window showed; the session was never started.
            QVERIFY(!rig.backend);
            const auto windows = QApplication::topLevelWidgets();
            QVERIFY(std::none_of(windows.begin(), windows.end(), [](QWidget* widget) {
                return widget->isVisible() && widget->windowTitle() == QLatin1String("Capture Watermark");
            }));
        }
        // After any answer a new capture starts at once.
        if (!windowGone) {
            // The faults are cleared so that the follow-up call is expected to open the window;
            // the window-gone row skips this because it has no main window left.
            rig.setupError.reset();
            rig.access->status = CameraAuthorizationStatus::authorized;
            rig.call();
            QVERIFY(rig.window() && rig.window()->isVisible());
        }
    }

    void aRefusedPromptLeavesLaterCallsDeniedWithoutAPrompt() {
        CameraRig rig;
        rig.access->status = CameraAuthorizationStatus::notDetermined;
        rig.call();
        // Changed before answering, so the later call sees denied and is answered without a second
        // prompt.
        rig.access->status = CameraAuthorizationStatus::denied;
        rig.access->pendingAnswer(false);
        QTRY_COMPARE(rig.replies.size(), 1);
        rig.call();
        // Compared without waiting: a denied status is answered during the call itself.
        QCOMPARE(rig.replies.size(), 2);
        compareError(rig.replies[1], QStringLiteral("camera_permission_denied"),
                     QStringLiteral("Camera access is not available for this app."));
        QCOMPARE(rig.access->prompts, 1);
    }

    void aGrantedPromptShowsTheWindow() {
        CameraRig rig;
        rig.access->status = CameraAuthorizationStatus::notDetermined;
        rig.call();
        // No controller exists until the prompt is granted.
        QVERIFY(!rig.controller());
        rig.access->pendingAnswer(true);
        QTRY_VERIFY(rig.window() && rig.window()->isVisible());
        QVERIFY(rig.replies.isEmpty());
    }

    void aCapturedPhotoIsWrittenAndItsPathAnswered() {
        CameraRig rig;
        rig.call();
        QPointer<QDialog> window = rig.window();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Capture Watermark"));
        // startSession emits a 640x480 frame at once, so the preview already holds a frame once
        // the window is shown.
        QCOMPARE(window->size(), QSize(720, 560));
        QCOMPARE(rig.controller()->previewView()->height(), 380);
        QCOMPARE(rig.backend->starts, 1);
        QVERIFY(!rig.controller()->previewView()->frame().isNull());

        // Return presses Capture.
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(rig.backend->captureRequests, 1);
        // A 320x240 photo must come back as a JPEG of the same size, named with an upper-case hex
        // UUID.
        rig.backend->deliverPhoto(FakeCameraCaptureBackend::testFrame(QSize(320, 240)));
        QTRY_COMPARE(rig.replies.size(), 1);
        QVERIFY(rig.replies[0].isSuccess());
        const QString path = rig.replies[0].value().toString();
        QVERIFY(QFileInfo(path).isAbsolute());
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(rig.photoFolder).absolutePath());
        static const QRegularExpression name(QStringLiteral(
            "^watermark_camera_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.jpg$"));
        QVERIFY2(name.match(QFileInfo(path).fileName()).hasMatch(), qPrintable(path));
        QImageReader reader(path);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(320, 240));
        // The window may already be deleted, so the QPointer is checked before isVisible().
        QVERIFY(!window || !window->isVisible());
        QVERIFY(!rig.bridge->hasPendingResult());
        QVERIFY(!rig.controller());
        QCOMPARE(rig.photos().size(), 1);

        // A second capture writes a second file.
        rig.call();
        // The second call made a new controller and session; the factory points rig.backend at the
        // new one.
        QTest::mouseClick(rig.controller()->captureButton(), Qt::LeftButton);
        rig.backend->deliverPhoto(FakeCameraCaptureBackend::testFrame(QSize(64, 48)));
        QTRY_COMPARE(rig.replies.size(), 2);
        QVERIFY(rig.replies[1].value().toString() != path);
        QCOMPARE(rig.photos().size(), 2);
    }

    void aSecondCallWhileShowingIsRejectedAndTheFirstStillAnswered() {
        CameraRig rig;
        rig.call();
        QVERIFY(rig.window()->isVisible());
        QList<MethodReply> second;
        rig.call(QStringLiteral("capturePhoto"), &second);
        // The rejection comes back at once in its own list, while the first call's reply is still
        // pending.
        QCOMPARE(second.size(), 1);
        compareError(second[0], QStringLiteral("capture_in_progress"),
                     QStringLiteral("A camera capture is already in progress."));
        QVERIFY(rig.replies.isEmpty());
        QVERIFY(rig.window()->isVisible());
        rig.controller()->capturePhoto();
        rig.backend->deliverPhoto(FakeCameraCaptureBackend::testFrame(QSize(32, 32)));
        QTRY_COMPARE(rig.replies.size(), 1);
        QVERIFY(rig.replies[0].value().toString().endsWith(QLatin1String(".jpg")));
    }

    void everyWayOfCancellingAnswersNull_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel button") << "button";
        QTest::newRow("window close button") << "close";
        QTest::newRow("escape") << "escape";
        QTest::newRow("cancel after capture") << "afterCapture";
    }
    void everyWayOfCancellingAnswersNull() {
        QFETCH(QString, how);
        CameraRig rig;
        rig.call();
        QDialog* window = rig.window();
        QPointer<FakeCameraCaptureBackend> backend = rig.backend;
        if (how == QLatin1String("button")) {
            QTest::mouseClick(rig.controller()->cancelButton(), Qt::LeftButton);
        } else if (how == QLatin1String("close")) {
            window->close();
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(window, Qt::Key_Escape);
        } else {
            rig.controller()->capturePhoto();
            rig.controller()->cancelButton()->setFocus();
            // Return on the focused Cancel still means Capture; the click cancels.
            QTest::keyClick(window, Qt::Key_Return);
            // Two requests: one from capturePhoto() and one from Return, because Return presses
            // Capture even while Cancel has focus.
            QCOMPARE(backend->captureRequests, 2);
            QTest::mouseClick(rig.controller()->cancelButton(), Qt::LeftButton);
        }
        QTRY_COMPARE(rig.replies.size(), 1);
        QVERIFY(rig.replies[0].isSuccess());
        QVERIFY(rig.replies[0].value().isNull());
        QVERIFY(!rig.bridge->hasPendingResult());
        // Waits until the session object has been destroyed.
        QTRY_VERIFY(!backend);  // the capture session is let go
        QVERIFY(rig.photos().isEmpty());
        // The short wait checks that no second reply comes late.
        QTest::qWait(20);
        QCOMPARE(rig.replies.size(), 1);
    }

    void twoPhotosForOneCaptureCompleteItOnce() {
        CameraRig rig;
        rig.call();
        QPointer<DesktopCameraWindowController> controller = rig.controller();
        int completions = 0;
        auto original = controller->completion;
        // The wrapper forwards to the original completion, so the bridge still answers while the
        // calls are counted.
        controller->completion = [&completions, original](const DesktopCameraCaptureResult& result) {
            ++completions;
            original(result);
        };
        QTest::mouseClick(controller->captureButton(), Qt::LeftButton);
        QTest::mouseClick(controller->captureButton(), Qt::LeftButton);
        QCOMPARE(rig.backend->captureRequests, 2);
        rig.backend->deliverPhoto(FakeCameraCaptureBackend::testFrame(QSize(40, 30)));
        rig.backend->deliverPhoto(FakeCameraCaptureBackend::testFrame(QSize(40, 30)));
        // The photos are delivered before this, yet the reply is null, so delivery alone does not
        // complete the capture.
        controller->cancelCapture();  // completes the capture: the photos arrive too late
        QTRY_VERIFY(!controller);
        QTest::qWait(50);
        QCOMPARE(completions, 1);
        QCOMPARE(rig.replies.size(), 1);
        QVERIFY(rig.replies[0].value().isNull());
    }

    void aControllerWithoutWindowStillCompletes() {
        TestEnvironment environment;
        auto backend = std::make_unique<FakeCameraCaptureBackend>();
        auto* fake = backend.get();
        // A null parent window: layout and completion must still work without one.
        DesktopCameraWindowController controller(nullptr, std::move(backend), AppPaths::temporaryDir());
        controller.configureWindowLayout();  // nothing to lay out
        QList<DesktopCameraCaptureResult> results;
        controller.completion = [&](const DesktopCameraCaptureResult& result) { results << result; };
        controller.complete(DesktopCameraCaptureResult::cancelled());
        // Ignored, because the capture already completed once.
        controller.complete(DesktopCameraCaptureResult::success(QStringLiteral("/x.jpg")));
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].kind, DesktopCameraCaptureResult::Kind::cancelled);
        // Completing stops the session once and clears completion, so any later call to complete()
        // is dropped.
        QCOMPARE(fake->stops, 1);
        QVERIFY(!controller.completion);
    }

    void aPhotoThatCannotBeWrittenFailsWithTheWriteError() {
        TestEnvironment environment;
        const QString missing = environment.root() + QStringLiteral("/no/such/folder");
        const auto result =
            DesktopCameraWindowController::writePhoto(FakeCameraCaptureBackend::testFrame({8, 8}), missing);
        QCOMPARE(result.kind, DesktopCameraCaptureResult::Kind::failure);
        QVERIFY(!result.error.message.isEmpty());
        // writePhoto must not create the missing folder.
        QVERIFY(!QDir(missing).exists());
    }

    void aMachineWithoutACameraAnswersNoDevice() {
        // Runs only on a machine with no camera, with the real access check and the real Qt
        // session.
        if (!QMediaDevices::videoInputs().isEmpty()) {
            QSKIP("this machine has a camera");
        }
        TestEnvironment environment;
        QWidget mainWindow;
        DesktopCameraBridge::Services services;
        services.access = std::make_shared<SystemCameraAccess>();
        services.createCaptureSession = [] { return std::make_unique<QtCameraCaptureBackend>(); };
        services.photoFolder = [] { return AppPaths::temporaryDir(); };
        DesktopCameraBridge bridge(&mainWindow, std::move(services));
        QList<MethodReply> replies;
        bridge.handle(MethodCall{QStringLiteral("capturePhoto"), {}},
                      MethodResult(
                          [&](const QByteArray& envelope) {
                              replies << StandardMethodCodec::instance().decodeEnvelope(envelope);
                          },
                          &StandardMethodCodec::instance()));
        // Compared at once: the missing device is reported during the call, and no controller is
        // left.
        QCOMPARE(replies.size(), 1);
        compareError(replies[0], QStringLiteral("camera_setup_failed"),
                     QStringLiteral("No camera device was found."));
        QVERIFY(!bridge.cameraWindowController());
    }

    void renderTheCaptureWindow() {
        CameraRig rig;
        rig.call();
        QDialog* window = rig.window();
        QVERIFY(window);
        const QImage picture = window->grab().toImage();
        // The grab is in device pixels; dividing by the ratio gives the logical 720x560.
        QCOMPARE(picture.size() / picture.devicePixelRatio(), QSize(720, 560));
        // The preview shows the session's frames: its centre is one of the four quarters.
        const QPoint centre = rig.controller()->previewView()->mapTo(window, QPoint(100, 100));
        QVERIFY(picture.pixelColor(centre) != QColor(Qt::black));
        // Saved only when the variable names a folder; otherwise nothing is written.
        const QString dir = qEnvironmentVariable("KLIPVANE_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            picture.save(dir + QStringLiteral("/camera_capture_window.png"));
        }
    }
};

// QTEST_MAIN creates an application object, which the windows these tests show need.
QTEST_MAIN(DesktopCameraTest)
#include "tst_desktop_camera.moc"
