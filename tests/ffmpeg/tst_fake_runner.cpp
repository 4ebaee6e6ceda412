/*
 * Tests FakeFFmpegRunner, which answers each start or execute with the next enqueued script and
 * records the arguments. The first test installs it as FFmpegRunner's shared instance and drives
 * it through that; the others call the fake directly. Together they show the order of statistics
 * and completion, the output bytes written to the named output file, held sessions ending only by
 * cancel or release, and probe answering only paths set beforehand.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "platform/core/app_exception.h"
#include "support/await_task.h"
#include "support/fake_ffmpeg_runner.h"

class FakeRunnerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test function, so the fake installed by the first test does not stay the
    // shared instance for the next.
    void cleanup() { FFmpegRunner::setInstance(nullptr); }

    void recordsArgumentsAndAnswersScriptsInOrder() {
        QTemporaryDir dir;
        const QString output = dir.filePath(QStringLiteral("out.mp3"));
        auto fake = std::make_shared<FakeFFmpegRunner>();
        // Scripts are used in enqueue order: the first succeeds after two statistics reports and
        // writes its bytes, and the second fails with code 1 and a log line.
        fake->enqueue({.returnCode = 0, .statisticsTimesMs = {500, 1000}, .outputBytes = QByteArray("ID3")});
        fake->enqueue({.returnCode = 1, .logs = QStringLiteral("Unknown encoder 'x'")});
        FFmpegRunner::setInstance(fake);

        QStringList events;
        FFmpegRunner& runner = FFmpegRunner::instance();
        const QStringList firstArguments{QStringLiteral("-i"), QStringLiteral("in file.mp4"), output};
        auto first = runner.start(firstArguments, [&](const FFmpegStatistics& s) {
            events << QStringLiteral("time %1").arg(s.timeMs);
        });
        connect(first.get(), &FFmpegSession::completed, this, [&](const FFmpegSessionResult& r) {
            events << QStringLiteral("end %1").arg(r.returnCodeText());
        });
        QVERIFY(events.isEmpty());  // nothing is delivered inside start()
        // Awaiting runs the event loop, which delivers both statistics and then the completed
        // signal, in that order.
        const FFmpegSessionResult success = awaitTask(first->completion());
        QCOMPARE(events, QStringList({QStringLiteral("time 500"), QStringLiteral("time 1000"),
                                      QStringLiteral("end 0")}));
        QVERIFY(success.isSuccess());
        QCOMPARE(success.lastStatistics->timeMs, 1000);
        QFile written(output);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("ID3"));

        const FFmpegSessionResult failure = awaitTask(runner.execute({QStringLiteral("-bad")}));
        QCOMPARE(failure.returnCode, std::optional<int>(1));
        QCOMPARE(failure.logs, QStringLiteral("Unknown encoder 'x'"));
        QVERIFY(awaitTask(runner.execute({QStringLiteral("-third")})).isSuccess());  // beyond the script
        // calls() keeps every argument list in call order, the one beyond the script included.
        QCOMPARE(fake->calls(),
                 (QList<QStringList>{firstArguments, {QStringLiteral("-bad")}, {QStringLiteral("-third")}}));
    }

    void heldSessionsEndByCancelOrRelease() {
        FakeFFmpegRunner fake;
        // Each held script keeps its session running until cancel, release or cancelAll ends it,
        // so all three are still running here.
        fake.enqueue({.returnCode = 0, .holdUntilReleased = true});
        fake.enqueue({.returnCode = 0, .holdUntilReleased = true});
        fake.enqueue({.returnCode = 0, .holdUntilReleased = true});
        auto cancelled = fake.start({QStringLiteral("a")});
        auto released = fake.start({QStringLiteral("b")});
        auto all = fake.start({QStringLiteral("c")});
        QCOMPARE(fake.runningIds().size(), 3);

        fake.cancel(cancelled->id());
        QVERIFY(awaitTask(cancelled->completion()).isCancel());
        fake.release(released->id());
        QVERIFY(awaitTask(released->completion()).isSuccess());
        fake.cancelAll();
        QVERIFY(awaitTask(all->completion()).isCancel());
        // Only sessions ended by cancel or cancelAll are listed, in that order; the released one
        // is not.
        QCOMPARE(fake.cancelledIds(), (QList<FFmpegSessionId>{cancelled->id(), all->id()}));
        QVERIFY(fake.runningIds().isEmpty());
    }

    // probe answers a path set with setProbe and throws AppException for any other, while still
    // recording both paths.
    void probeAnswersScriptedInputsAndThrowsForOthers() {
        FakeFFmpegRunner fake;
        MediaProbe clip;
        clip.durationMs = 2000;
        clip.streams = {MediaStreamInfo{.kind = MediaStreamKind::Audio, .codecName = QStringLiteral("mp3")}};
        fake.setProbe(QStringLiteral("/music/song.mp3"), clip);
        QCOMPARE(awaitTask(fake.probe(QStringLiteral("/music/song.mp3"))), clip);
        QVERIFY_THROWS_EXCEPTION(AppException, awaitTask(fake.probe(QStringLiteral("/music/other.mp3"))));
        QCOMPARE(fake.probeCalls(),
                 QStringList({QStringLiteral("/music/song.mp3"), QStringLiteral("/music/other.mp3")}));
    }
};

QTEST_GUILESS_MAIN(FakeRunnerTest)
#include "tst_fake_runner.moc"
