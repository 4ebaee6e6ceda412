/*
 * Checks that an exception escaping an event handler or a queued slot goes through
 * ErrorHooks::deliverGuarded to the UI error handler, together with a context text, and that the
 * event loop keeps delivering afterwards. GuardedApplication wraps each notify call in
 * deliverGuarded, so main creates it in place of the application object QTest would make. A second
 * slot races CancelToken::cancel on another thread against onCancel, and checks that the callback
 * runs exactly once.
 */
#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <atomic>
#include <thread>

#include "platform/core/app_exception.h"
#include "platform/core/cancel_token.h"
#include "platform/core/error_hooks.h"
#include "platform/logging/logger.h"

namespace {
// The host's application object does the same through AppEngine.
class GuardedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    // Each event delivered in this test passes through here, queued slot calls included.
    bool notify(QObject* receiver, QEvent* event) override {
        return ErrorHooks::deliverGuarded([&] { return QCoreApplication::notify(receiver, event); }, receiver,
                                          event);
    }
};

// QEvent::User is the harmless event and User + 1 the one that throws.
constexpr auto kThrowEvent = QEvent::Type(QEvent::User + 1);

class Thrower : public QObject {
public:
    int handled = 0;
    bool event(QEvent* event) override {
        if (event->type() == kThrowEvent) {
            throw AppException(QStringLiteral("handler broke"));
        }
        if (event->type() == QEvent::User) {
            ++handled;
            return true;
        }
        return QObject::event(event);
    }
};
}  // namespace

class ErrorDeliveryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { Logger::setConsoleEnabled(false); }
    // Removes the UI handler each slot installs, so no handler outlives its slot.
    void cleanup() { ErrorHooks::reset(); }

    void escapedErrorsReachTheUiHandlerAndTheLoopGoesOn_data() {
        QTest::addColumn<bool>("fromSlot");
        QTest::newRow("event handler") << false;
        QTest::newRow("queued slot") << true;
    }
    void escapedErrorsReachTheUiHandlerAndTheLoopGoesOn() {
        QFETCH(bool, fromSlot);
        QList<UiErrorDetails> seen;
        ErrorHooks::setUiErrorHandler([&](const UiErrorDetails& details) { seen.append(details); });
        Thrower thrower;
        thrower.setObjectName(QStringLiteral("thrower"));
        if (fromSlot) {
            QMetaObject::invokeMethod(
                &thrower, [] { throw AppException(QStringLiteral("slot broke")); }, Qt::QueuedConnection);
        } else {
            QCoreApplication::postEvent(&thrower, new QEvent(kThrowEvent));
        }
        // Posted after the throwing one, so handled reaching 1 proves the loop carried on past the
        // exception.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QTRY_COMPARE(thrower.handled, 1);  // the next event still arrives
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().exception, fromSlot ? QStringLiteral("Exception: slot broke")
                                                  : QStringLiteral("Exception: handler broke"));
        // The context names the receiver's class and object name, and the kind of delivery:
        // "MetaCall" for a queued slot, "event " otherwise.
        QVERIFY(seen.first().context.contains(QStringLiteral(" to QObject \"thrower\"")));
        QVERIFY(
            seen.first().context.contains(fromSlot ? QStringLiteral("MetaCall") : QStringLiteral("event ")));
    }

    // A cancel from another thread racing with onCancel: the callback runs exactly once,
    // whichever side wins.
    void onCancelNeverMissesACancelFromAnotherThread() {
        for (int round = 0; round < 1500; ++round) {
            CancelToken token;
            QObject context;
            int calls = 0;
            std::atomic_bool go{false};
            // From 0 to 63 busy steps before cancelling, which shifts when the cancel lands
            // relative to onCancel from round to round.
            const int spin = round % 64;
            std::thread canceller([&] {
                while (!go.load()) {
                }
                std::atomic_int spun{0};
                while (spun.fetch_add(1) < spin) {
                }
                token.cancel();
            });
            go = true;
            token.onCancel(&context, [&] { ++calls; });
            canceller.join();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents();
            QVERIFY2(calls == 1, qPrintable(QStringLiteral("round %1: %2 calls").arg(round).arg(calls)));
        }
    }
};

int main(int argc, char** argv) {
    GuardedApplication app(argc, argv);
    ErrorDeliveryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_error_delivery.moc"
