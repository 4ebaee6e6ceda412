#include <QCoroTask>
#include <QPointer>
#include <QTest>
#include <memory>

#include "platform/core/next_emission.h"

namespace {
class Emitter : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void number(int value);
    void pair(const QString& name, int value);
    void bare();
};

// What the waits of one test saw, shared with them: a wait may outlive a failed test.
struct Seen {
    QList<std::optional<int>> numbers;
    int ended = 0;
};

QCoro::Task<> waitOnce(Emitter* emitter, std::shared_ptr<Seen> seen, std::chrono::milliseconds timeout) {
    const std::optional<int> value = co_await nextEmission(emitter, &Emitter::number, timeout);
    seen->numbers.append(value);
    ++seen->ended;
}

// Waits, one emission at a time, until `last` comes, as a consumer of a stream of results would.
QCoro::Task<> waitUntil(Emitter* emitter, int last, std::shared_ptr<Seen> seen) {
    while (true) {
        const std::optional<int> value = co_await nextEmission(emitter, &Emitter::number);
        if (!value) {
            break;
        }
        seen->numbers.append(value);
        if (*value == last) {
            break;
        }
    }
    ++seen->ended;
}
}  // namespace

class NextEmissionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Emissions that follow the one a wait resumes from are already queued for it; they must
    // reach nobody (the wait is over and its frame gone), whatever their number.
    void aBurstResumesAWaitOnceWithItsFirstEmission_data() {
        QTest::addColumn<int>("burst");
        QTest::addColumn<int>("waits");
        QTest::newRow("two emissions, one wait") << 2 << 1;
        QTest::newRow("a burst, one wait") << 50 << 1;
        QTest::newRow("a burst, many waits") << 50 << 20;
    }
    void aBurstResumesAWaitOnceWithItsFirstEmission() {
        QFETCH(int, burst);
        QFETCH(int, waits);
        Emitter emitter;
        auto seen = std::make_shared<Seen>();
        for (int i = 0; i < waits; ++i) {
            waitOnce(&emitter, seen, std::chrono::milliseconds(-1));
        }
        for (int value = 1; value <= burst; ++value) {
            Q_EMIT emitter.number(value);
        }
        QCOMPARE(seen->ended, 0);  // resumed from the event loop, never inside the emission
        QTRY_COMPARE(seen->ended, waits);
        QTest::qWait(20);  // the rest of the burst is delivered now, if to anyone
        QCOMPARE(seen->ended, waits);
        QCOMPARE(seen->numbers, QList<std::optional<int>>(waits, 1));
    }

    // A loop of waits over emissions in bursts: each wait takes the first emission of a
    // burst, the rest of it reaches nobody (no replay), and the loop goes on.
    void waitsInALoopSurviveBursts() {
        Emitter emitter;
        auto seen = std::make_shared<Seen>();
        waitUntil(&emitter, 100, seen);
        for (int round = 0; round < 3; ++round) {
            for (int value = round * 10 + 1; value <= round * 10 + 10; ++value) {
                Q_EMIT emitter.number(value);
            }
            QTest::qWait(5);
        }
        Q_EMIT emitter.number(100);
        QTRY_COMPARE(seen->ended, 1);
        QCOMPARE(seen->numbers, (QList<std::optional<int>>{1, 11, 21, 100}));
    }

    void theArgumentsComeAsATuple() {
        Emitter emitter;
        std::optional<std::tuple<QString, int>> got;
        std::optional<std::tuple<>> bare;
        auto wait = [](Emitter* from, std::optional<std::tuple<QString, int>>* pair,
                       std::optional<std::tuple<>>* none) -> QCoro::Task<> {
            *pair = co_await nextEmission(from, &Emitter::pair);
            *none = co_await nextEmission(from, &Emitter::bare);
        };
        auto task = wait(&emitter, &got, &bare);
        Q_EMIT emitter.pair(QStringLiteral("a"), 7);
        QTRY_VERIFY(got.has_value());
        QCOMPARE(*got, std::make_tuple(QStringLiteral("a"), 7));
        Q_EMIT emitter.bare();
        QTRY_VERIFY(bare.has_value());
    }

    // Nothing comes: the wait ends empty when its time is up or its sender goes, and an
    // emission after that reaches nobody.
    void aWaitEndsEmptyOnTimeOutOrTheSendersEnd() {
        auto emitter = std::make_unique<Emitter>();
        auto seen = std::make_shared<Seen>();
        waitOnce(emitter.get(), seen, std::chrono::milliseconds(10));
        QTRY_COMPARE(seen->ended, 1);
        QCOMPARE(seen->numbers.size(), 1);
        QVERIFY(!seen->numbers.constFirst().has_value());
        Q_EMIT emitter->number(5);
        QTest::qWait(20);
        QCOMPARE(seen->ended, 1);

        waitOnce(emitter.get(), seen, std::chrono::milliseconds(-1));
        emitter.reset();
        QTRY_COMPARE(seen->ended, 2);
        QVERIFY(!seen->numbers.constLast().has_value());

        waitOnce(nullptr, seen, std::chrono::milliseconds(-1));
        QCOMPARE(seen->ended, 3);
    }

    // An emission queued before the sender's end still counts.
    void anEmissionBeforeTheSendersEndIsDelivered() {
        auto emitter = std::make_unique<Emitter>();
        auto seen = std::make_shared<Seen>();
        waitOnce(emitter.get(), seen, std::chrono::milliseconds(-1));
        Q_EMIT emitter->number(9);
        emitter.reset();
        QTRY_COMPARE(seen->ended, 1);
        QCOMPARE(seen->numbers, QList<std::optional<int>>{9});
    }
};

QTEST_GUILESS_MAIN(NextEmissionTest)
#include "tst_next_emission.moc"
