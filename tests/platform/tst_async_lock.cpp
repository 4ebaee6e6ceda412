/*
 * Checks that AsyncLock hands itself to coroutine waiters in the order they arrived. Each worker
 * holds the outer lock while it waits on a gate that the test already holds. So A stops inside,
 * and B and C queue on the outer lock. A single unlock of the gate then lets all three finish, one
 * after another, before that call returns.
 */
#include <QCoroTask>
#include <QTest>

#include "platform/core/async_lock.h"

namespace {
// The gate is released before the outer lock, so the next worker in line finds the gate free and
// runs straight through.
QCoro::Task<> worker(QString name, AsyncLock* lock, AsyncLock* gate, QStringList* order) {
    co_await lock->lock();
    order->append(name + QStringLiteral(" in"));
    co_await gate->lock();
    order->append(name + QStringLiteral(" out"));
    gate->unlock();
    lock->unlock();
}
}  // namespace

class AsyncLockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void waitersGetTheLockInArrivalOrder() {
        AsyncLock lock;
        AsyncLock gate;
        QStringList order;
        // Held by the test, so A enters the outer lock and then suspends on the gate.
        QVERIFY(gate.tryLock());
        auto a = worker(QStringLiteral("A"), &lock, &gate, &order);
        auto b = worker(QStringLiteral("B"), &lock, &gate, &order);
        auto c = worker(QStringLiteral("C"), &lock, &gate, &order);
        // Only A has run: the coroutines start eagerly, and B and C are suspended on the outer
        // lock.
        QCOMPARE(order, QStringList{QStringLiteral("A in")});
        QVERIFY(lock.isLocked() && lock.hasWaiters());
        QVERIFY(!lock.tryLock());

        gate.unlock();  // A finishes and hands the lock on, B and C follow at once
        QCOMPARE(order,
                 (QStringList{QStringLiteral("A in"), QStringLiteral("A out"), QStringLiteral("B in"),
                              QStringLiteral("B out"), QStringLiteral("C in"), QStringLiteral("C out")}));
        QVERIFY(a.isReady() && b.isReady() && c.isReady());
        QVERIFY(!lock.isLocked() && !gate.isLocked());
    }
};

QTEST_GUILESS_MAIN(AsyncLockTest)
#include "tst_async_lock.moc"
