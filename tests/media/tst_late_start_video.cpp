#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "platform/core/task_utils.h"
#include "platform/media/qt_video_controller.h"
#include "platform/paths/app_paths.h"
#include "player_test_environment.h"
#include "support/fake_ffmpeg_runner.h"
#include "support/media_fixtures.h"
#include "support/test_environment.h"
#include "support/wait_for_task.h"

// MP4 files whose media begin after zero, as cuts of a live stream do (the stream's clock kept,
// the leading stretch written as an empty edit): the player opens them paused on their first
// picture, and its times count from where the media begin, however late that is.
class LateStartVideoTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        m_env = playerTestEnvironment();
        QVERIFY(m_dir.isValid());
    }

    void opensWithTimesFromTheMediaStart_data() {
        QTest::addColumn<double>("offset");
        QTest::newRow("1.5 s late") << 1.5;
        // Far longer than the media: a demuxer that measures the media against the whole
        // stretch from zero takes them for a preview and finds nothing to play.
        QTest::newRow("10 min late") << 600.0;
    }
    void opensWithTimesFromTheMediaStart() {
        QFETCH(double, offset);
        const QString clip = MediaFixtures::makeLateStartVideo(
            m_dir.filePath(QStringLiteral("late_%1.mp4").arg(offset)), offset, 2);
        QVERIFY(!clip.isEmpty());
        const QString start = MediaFixtures::probe(clip, QStringLiteral("format=start_time"));
        QVERIFY2(qAbs(start.section(QLatin1Char('='), 1).toDouble() - offset) < 0.1, qPrintable(start));
        const QByteArray before = readAll(clip);
        {
            QtVideoController controller(clip);
            try {
                TestTasks::waitFor(controller.initialize());
            } catch (const std::exception& error) {
                QFAIL(error.what());
            }
            QVERIFY(controller.isInitialized());
            QVERIFY(!controller.isPlaying());
            QCOMPARE(controller.videoSize(), QSize(320, 180));
            QVERIFY(!controller.currentFrame().toImage().isNull());
            // The media's length, not the stretch from zero; the playhead at the media's start.
            QTRY_VERIFY(controller.durationMs() > 0);
            QVERIFY2(qAbs(controller.durationMs() - 2000) <= 150,
                     qPrintable(QString::number(controller.durationMs())));
            QCOMPARE(controller.positionMs(), qint64(0));
            // A seek counts from there too, and playing goes on from it to the end.
            TestTasks::waitFor(controller.seekTo(1000));
            QTRY_VERIFY_WITH_TIMEOUT(qAbs(controller.positionMs() - 1000) <= 100, 10000);
            TestTasks::waitFor(controller.play());
            QTRY_VERIFY(controller.isPlaying());
            QTRY_VERIFY_WITH_TIMEOUT(!controller.isPlaying(), 20000);
            QVERIFY2(controller.positionMs() <= controller.durationMs() + 100,
                     qPrintable(QString::number(controller.positionMs())));
        }
        // The file is read, never written; nothing the player needed stays behind it.
        QCOMPARE(readAll(clip), before);
        QTRY_COMPARE(QDir(AppPaths::temporaryDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Dropped while the copy it plays is still being made (the editor left during its
    // spinner): the run is stopped and nothing stays behind in the temporary folder.
    void droppedWhileItsCopyIsMadeLeavesNothing() {
        const QString clip =
            MediaFixtures::makeLateStartVideo(m_dir.filePath(QStringLiteral("dropped.mp4")), 600, 2);
        QVERIFY(!clip.isEmpty());
        auto runner = std::make_shared<FakeFFmpegRunner>();
        runner->setProbe(QFileInfo(clip).absoluteFilePath(), MediaFixtures::probeMedia(clip));
        runner->enqueue(FakeFFmpegScript{.holdUntilReleased = true});
        FFmpegRunner::setInstance(runner);
        const auto restore = qScopeGuard([] { FFmpegRunner::setInstance(nullptr); });
        auto controller = std::make_unique<QtVideoController>(clip);
        spawn(controller->initialize(), QStringLiteral("LateStartVideoTest"));
        QTRY_COMPARE_WITH_TIMEOUT(runner->runningIds().size(), 1, 10000);
        const FFmpegSessionId copying = runner->runningIds().first();
        QVERIFY(runner->calls().first().contains(QStringLiteral("copy")));
        controller.reset();
        QCOMPARE(runner->cancelledIds(), QList<FFmpegSessionId>{copying});
        QTRY_COMPARE(QDir(AppPaths::temporaryDir()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

private:
    static QByteArray readAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<TestEnvironment> m_env;
    QTemporaryDir m_dir;
};

QTEST_MAIN(LateStartVideoTest)
#include "tst_late_start_video.moc"
