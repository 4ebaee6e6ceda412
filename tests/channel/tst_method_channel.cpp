/*
 * Tests the method channel that carries named calls with QVariant arguments over a
 * BinaryMessenger, and the desktop image picker's camera delegate built on it. Each test sets a
 * handler on a channel, calls it through the same messenger, and waits for the answer with
 * TestTasks::waitFor. Calls are delivered later, not during invoke, and only a handler's first
 * answer reaches the caller. invoke returns a MethodReply of kind success, error or not
 * implemented, while invokeMethod turns errors into exceptions. cleanup uninstalls the delegate
 * and clears the shared picker instance, because install() acts on that instance and remembers
 * being installed.
 */
#include <QTest>

#include "infrastructure/service/desktop_image_picker_camera_delegate.h"
#include "platform/channel/method_channel.h"
#include "platform/image_picker/image_picker.h"
#include "support/wait_for_task.h"

// Registers the reply kind so it can be used as a QTest data column.
Q_DECLARE_METATYPE(MethodReply::Kind)

namespace {
const QString kChannel = QStringLiteral("test/channel");

// A picker implementation other than the desktop one.
class OtherImagePicker : public ImagePickerPlatform {
public:
    // Completes at once with no file; it only gives install() a picker that is not the desktop
    // one.
    QCoro::Task<std::optional<PickedFile>> pickImage(ImageSource, CameraDevice) override {
        co_return std::nullopt;
    }
};
}  // namespace

class MethodChannelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() {
        DesktopImagePickerCameraDelegate::resetInstalled();
        ImagePickerPlatform::setInstance(nullptr);
    }

    void aCallIsAnsweredOnceAndQueued() {
        BinaryMessenger messenger;
        MethodChannel channel(kChannel, &messenger);
        int handled = 0;
        // The handler answers three times; the caller gets only the first success, and the later
        // success and error are ignored.
        channel.setMethodCallHandler([&handled](const MethodCall& call, const MethodResult& result) {
            ++handled;
            result.success(call.method + QStringLiteral(":") + call.arguments.toString());
            result.success(QStringLiteral("second"));
            result.error(QStringLiteral("late"));
        });
        bool answered = false;
        // A named closure: the coroutine reads its captures after the first suspension.
        auto call = [&]() -> QCoro::Task<QVariant> {
            const QVariant value = co_await channel.invokeMethod(QStringLiteral("echo"), QStringLiteral("x"));
            answered = true;
            co_return value;
        };
        // Creating the task starts the coroutine, but the call is queued, so neither the handler
        // nor the code after co_await has run yet.
        auto task = call();
        QVERIFY(!answered);  // nothing runs before the event loop delivers
        QCOMPARE(handled, 0);
        // After waiting, the handler has run exactly once and the value is the first answer,
        // "echo:x".
        QCOMPARE(TestTasks::waitFor(std::move(task)).toString(), QStringLiteral("echo:x"));
        QCOMPARE(handled, 1);
    }

    void valuesCrossTheChannelUnchanged_data() {
        QTest::addColumn<QVariant>("value");
        // The rows cover null, an empty string, a nested map and a list holding a null, none of
        // which may be converted on either side.
        QTest::newRow("null") << QVariant();
        QTest::newRow("text") << QVariant(QStringLiteral("/tmp/a b.jpg"));
        QTest::newRow("empty text") << QVariant(QString(""));
        QTest::newRow("number") << QVariant(42);
        QTest::newRow("map") << QVariant(QVariantMap{{"preferredCameraDevice", "rear"}, {"n", 1.5}});
        QTest::newRow("list") << QVariant(QVariantList{true, "x", QVariant()});
    }
    void valuesCrossTheChannelUnchanged() {
        QFETCH(QVariant, value);
        BinaryMessenger messenger;
        MethodChannel channel(kChannel, &messenger);
        QVariant received;
        channel.setMethodCallHandler([&received](const MethodCall& call, const MethodResult& result) {
            received = call.arguments;
            result.success(call.arguments);
        });
        // invoke reports the outcome as a MethodReply instead of throwing, so its kind and value
        // can be checked directly.
        const MethodReply reply = TestTasks::waitFor(channel.invoke(QStringLiteral("m"), value));
        QVERIFY(reply.isSuccess());
        QCOMPARE(received, value);
        QCOMPARE(reply.value(), value);
    }

    void errorsAndMissingHandlersAnswer_data() {
        QTest::addColumn<bool>("withHandler");
        QTest::addColumn<MethodReply::Kind>("kind");
        // A channel with no handler answers not implemented, the same as a handler that calls
        // notImplemented.
        QTest::newRow("no handler") << false << MethodReply::Kind::NotImplemented;
        QTest::newRow("not implemented") << true << MethodReply::Kind::NotImplemented;
        QTest::newRow("error") << true << MethodReply::Kind::Error;
    }
    void errorsAndMissingHandlersAnswer() {
        QFETCH(bool, withHandler);
        QFETCH(MethodReply::Kind, kind);
        BinaryMessenger messenger;
        MethodChannel channel(kChannel, &messenger);
        if (withHandler) {
            channel.setMethodCallHandler([kind](const MethodCall&, const MethodResult& result) {
                if (kind == MethodReply::Kind::Error) {
                    result.error(QStringLiteral("camera_setup_failed"),
                                 QStringLiteral("No camera device was found."), QVariant(7));
                } else {
                    result.notImplemented();
                }
            });
        }
        const MethodReply reply = TestTasks::waitFor(channel.invoke(QStringLiteral("capturePhoto")));
        QCOMPARE(reply.kind(), kind);
        try {
            // invokeMethod turns the same outcome into an exception: a PlatformException carrying
            // code, message and details for an error, or a MissingPluginException naming the
            // method and channel for not implemented.
            TestTasks::waitFor(channel.invokeMethod(QStringLiteral("capturePhoto")));
            // Every row here ends in an error, so reaching this line fails the test.
            QFAIL("expected an exception");
        } catch (const PlatformException& error) {
            QCOMPARE(kind, MethodReply::Kind::Error);
            QCOMPARE(error.code(), QStringLiteral("camera_setup_failed"));
            QCOMPARE(error.message(), QStringLiteral("No camera device was found."));
            QCOMPARE(error.details(), QVariant(7));
        } catch (const MissingPluginException& error) {
            QCOMPARE(kind, MethodReply::Kind::NotImplemented);
            QVERIFY(QByteArray(error.what()).contains("capturePhoto on channel test/channel"));
        }
    }

    void aHandlerThatNeverAnswersStillEndsTheCall() {
        BinaryMessenger messenger;
        MethodChannel channel(kChannel, &messenger);
        // A handler that returns without answering drops its result; the call still ends, with
        // error code "reply_dropped", instead of waiting forever.
        channel.setMethodCallHandler([](const MethodCall&, const MethodResult&) {});
        const MethodReply reply = TestTasks::waitFor(channel.invoke(QStringLiteral("m")));
        QVERIFY(reply.isError());
        QCOMPARE(reply.error().code, QStringLiteral("reply_dropped"));
    }

    void theDelegateAnswersFromTheHostsReply_data() {
        QTest::addColumn<int>("kind");  // 0 value, 1 error, 2 not implemented
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expectedPath");  // "-" for no photo
        QTest::newRow("path") << 0 << QVariant(QStringLiteral("/run/k/watermark_camera_1.jpg"))
                              << QStringLiteral("/run/k/watermark_camera_1.jpg");
        // An empty path and a null value both mean no photo, so takePhoto yields nullopt, shown as
        // "-".
        QTest::newRow("empty path") << 0 << QVariant(QString("")) << QStringLiteral("-");
        QTest::newRow("cancelled") << 0 << QVariant() << QStringLiteral("-");
        // A host error becomes a PlatformException with the host's code and message, and not
        // implemented becomes a MissingPluginException; expectedPath is unused for these rows.
        QTest::newRow("host error") << 1 << QVariant() << QString();
        QTest::newRow("not implemented") << 2 << QVariant() << QString();
    }
    void theDelegateAnswersFromTheHostsReply() {
        QFETCH(int, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, expectedPath);
        BinaryMessenger messenger;
        MethodChannel host(QString::fromLatin1(DesktopImagePickerCameraDelegate::kChannelName), &messenger);
        QList<MethodCall> calls;
        host.setMethodCallHandler([&](const MethodCall& call, const MethodResult& result) {
            calls << call;
            if (kind == 0) {
                result.success(value);
            } else if (kind == 1) {
                result.error(QStringLiteral("capture_in_progress"),
                             QStringLiteral("A camera capture is already in progress."));
            } else {
                result.notImplemented();
            }
        });
        // The delegate sends on kChannelName over the same messenger, so the host handler above
        // receives its calls.
        DesktopImagePickerCameraDelegate delegate(&messenger);
        // The caller's preference does not matter: the host is always asked for the rear camera.
        auto photo = delegate.takePhoto(CameraDelegateOptions{CameraDevice::front});
        try {
            const std::optional<PickedFile> picked = TestTasks::waitFor(std::move(photo));
            QCOMPARE(kind, 0);
            QCOMPARE(picked ? picked->path : QStringLiteral("-"), expectedPath);
        } catch (const PlatformException& error) {
            QCOMPARE(kind, 1);
            QCOMPARE(error.code(), QStringLiteral("capture_in_progress"));
            QCOMPARE(error.message(), QStringLiteral("A camera capture is already in progress."));
        } catch (const MissingPluginException&) {
            QCOMPARE(kind, 2);
        }
        // Whatever the outcome, each takePhoto makes exactly one capturePhoto call with a map
        // asking for the rear camera.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].method, QStringLiteral("capturePhoto"));
        QCOMPARE(calls[0].arguments, QVariant(QVariantMap{{"preferredCameraDevice", "rear"}}));
    }

    void installGivesTheDesktopPickerOneDelegate() {
        auto picker = std::make_shared<DesktopImagePicker>();
        ImagePickerPlatform::setInstance(picker);
        // install() finds the desktop picker through the shared instance; a second call keeps the
        // first delegate.
        DesktopImagePickerCameraDelegate::install();
        const auto first = picker->cameraDelegate();
        QVERIFY(first);
        DesktopImagePickerCameraDelegate::install();
        QCOMPARE(picker->cameraDelegate(), first);
        QVERIFY(DesktopImagePickerCameraDelegate::isInstalled());
    }

    void installDoesNothingOnAnotherPicker() {
        ImagePickerPlatform::setInstance(std::make_shared<OtherImagePicker>());
        DesktopImagePickerCameraDelegate::install();
        // On another picker type, install() does nothing and is not recorded as done, so a later
        // call after the desktop picker is set still installs.
        QVERIFY(!DesktopImagePickerCameraDelegate::isInstalled());
        auto picker = std::make_shared<DesktopImagePicker>();
        ImagePickerPlatform::setInstance(picker);
        DesktopImagePickerCameraDelegate::install();  // a later call looks again
        QVERIFY(picker->cameraDelegate());
    }

    void thePickerWithoutADelegateRefusesTheCamera() {
        DesktopImagePicker picker;
        try {
            // With no delegate, a camera pick fails with ImagePickerException code
            // "no_camera_delegate".
            TestTasks::waitFor(picker.pickImage(ImageSource::camera, CameraDevice::rear));
            QFAIL("expected an exception");
        } catch (const ImagePickerException& error) {
            QCOMPARE(error.code(), QStringLiteral("no_camera_delegate"));
        }
    }

    void thePickerTakesCameraPhotosThroughItsDelegate() {
        BinaryMessenger messenger;
        MethodChannel host(QString::fromLatin1(DesktopImagePickerCameraDelegate::kChannelName), &messenger);
        host.setMethodCallHandler(
            [](const MethodCall&, const MethodResult& result) { result.success(QStringLiteral("/p.jpg")); });
        DesktopImagePicker picker;
        // The delegate is set directly instead of through install(), and the camera pick returns
        // the path the host answered.
        picker.setCameraDelegate(std::make_shared<DesktopImagePickerCameraDelegate>(&messenger));
        const auto picked = TestTasks::waitFor(picker.pickImage(ImageSource::camera, CameraDevice::rear));
        QVERIFY(picked);
        QCOMPARE(picked->path, QStringLiteral("/p.jpg"));
    }
};

QTEST_GUILESS_MAIN(MethodChannelTest)
#include "tst_method_channel.moc"
