/*
 * Real decoding on clips made by ffmpeg: the video controller, the frame view's letterboxing, the
 * audio preview player, and the HistoryItem card that creates, rebuilds and drops its player as
 * its download record changes. initTestCase makes a 1.5 s 160×120 clip and opens it once, skipping
 * every test if it cannot be made or decoded. Card tests build a DownloadHistoryModel with
 * record() and poll the card, since its file check and player opening finish later on the event
 * loop. The stall test times the UI thread with a 1 ms timer while lists of cards open and throw
 * away players, and counts ThreadedMediaPlayer threads before and after.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "features/history/presentation/widgets/history_item.h"
#include "infrastructure/shared/views/media/video_frame_view.h"
#include "platform/core/app_exception.h"
#include "platform/image/network_image_cache.h"
#include "platform/media/qt_audio_preview_player.h"
#include "platform/media/qt_video_controller.h"
#include "platform/media/threaded_media_player.h"
#include "player_test_environment.h"
#include "support/media_fixtures.h"
#include "support/test_environment.h"
#include "support/wait_for_task.h"

// Real decoding through Qt Multimedia's GStreamer backend on tiny clips.
class VideoCardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        m_env = playerTestEnvironment();
        // A 4:3 picture; the aspect and letterbox checks below rest on it.
        m_video = MediaFixtures::makeVideo(m_dir.filePath(QStringLiteral("clip.mp4")), 1.5, 160, 120);
        if (m_video.isEmpty()) {
            QSKIP("ffmpeg could not make the test clip");
        }
        {
            // The braces end the probe's life before initTestCase returns, so its player does not
            // stay open into the tests.
            QtVideoController probe(m_video);
            try {
                TestTasks::waitFor(probe.initialize());
            } catch (const std::exception& error) {
                QSKIP(qPrintable(QStringLiteral("Qt Multimedia cannot decode H.264 here: ") +
                                 QString::fromUtf8(error.what())));
            }
        }
    }

    void controllerOpensPausedOnItsFirstFrame() {
        QtVideoController controller(m_video);
        TestTasks::waitFor(controller.initialize());
        QVERIFY(controller.isInitialized());
        QVERIFY(!controller.isPlaying());
        QVERIFY(controller.currentFrame().isValid());
        // 160/120 ≈ 1.333, within 0.02.
        QVERIFY(qAbs(controller.aspectRatio() - 160.0 / 120.0) < 0.02);
        TestTasks::waitFor(controller.play());
        QTRY_VERIFY(controller.isPlaying());
        // The clip lasts 1.5 s, so isPlaying turns false well before the 10 s limit.
        QTRY_VERIFY_WITH_TIMEOUT(!controller.isPlaying(), 10000);  // plays to its end
    }

    void brokenFileFailsOnce() {
        const QString junk = m_dir.filePath(QStringLiteral("junk.mp4"));
        QFile file(junk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' behind an .mp4 name hold no container, so initialize must throw an
        // AppException.
        file.write(QByteArray(4096, 'x'));
        file.close();
        QtVideoController controller(junk);
        QVERIFY_THROWS_EXCEPTION(AppException, TestTasks::waitFor(controller.initialize()));
        QVERIFY(!controller.isInitialized());
    }

    void frameViewLetterboxes() {
        QtVideoController controller(m_video);
        TestTasks::waitFor(controller.initialize());
        VideoFrameView view(&controller);
        view.resize(400, 100);
        // In 400×100 the 4:3 picture is bound by the height: width 100 × 160/120 = 133.3, cut to
        // 133, and x = (400 − 133) / 2 = 133.5, cut to 133.
        QCOMPARE(view.pictureRect(), QRect(133, 0, 133, 100));
        const QImage shot = view.grab().toImage();
        // x = 5 lies in the left bar (0 to 132) and must be black; x = 200 lies inside the picture
        // (133 to 265).
        QCOMPARE(QColor(shot.pixel(5, 50)), QColor(Qt::black));
        QVERIFY(QColor(shot.pixel(200, 50)) != QColor(Qt::black));
    }

    void audioPlayerLoadsAndSeeks() {
        const QString audio = MediaFixtures::makeAudio(m_dir.filePath(QStringLiteral("tone.mp3")), 1.5);
        QVERIFY(!audio.isEmpty());
        QtAudioPreviewPlayer player;
        TestTasks::waitFor(player.setFilePath(audio));
        // A 1.5 s tone must report more than 1000 ms; the duration is polled as it arrives after
        // loading.
        QTRY_VERIFY(player.durationMs() > 1000);
        player.play();
        QTRY_VERIFY(player.isPlaying());
        player.seek(1000);
        QTRY_VERIFY(player.positionMs() >= 1000);
        // The same player, given a missing file, fails its setFilePath task with an AppException.
        QVERIFY_THROWS_EXCEPTION(AppException,
                                 TestTasks::waitFor(player.setFilePath(m_dir.filePath("none.mp3"))));
    }

    void completedDownloadGetsItsPreview() {
        const QString path = m_dir.filePath(QStringLiteral("download.mp4"));
        HistoryItem::Params params;
        // Still downloading and the file not there yet, so the card has nothing to play.
        params.download = record(path, DownloadStatus::downloading);
        HistoryItem card(params);
        card.resize(400, 300);
        card.show();
        // The wait gives the card time to build a player if it would, so the check after it means
        // none was made.
        QTest::qWait(300);
        QVERIFY(!card.videoController());  // no file yet, no player
        QVERIFY(QFile::copy(m_video, path));
        params.download.status = DownloadStatus::completed;
        card.setParams(params);
        QTRY_COMPARE(card.fileExists(), std::optional<bool>(true));
        QVERIFY(card.canPreview());
        QTest::qWait(100);
        // An existing file and canPreview still build no controller; only togglePreview does.
        QVERIFY(!card.videoController());  // none before the preview opens
        card.togglePreview();
        QTRY_VERIFY_WITH_TIMEOUT(card.isVideoInitialized(), 10000);
        QTRY_VERIFY(card.findChild<QWidget*>(QStringLiteral("historyVideoPreview")));
    }

    void newPathRebuildsTheController() {
        const QString first = m_dir.filePath(QStringLiteral("first.mp4"));
        const QString second = m_dir.filePath(QStringLiteral("second.mp4"));
        QVERIFY(QFile::copy(m_video, first));
        QVERIFY(QFile::copy(m_video, second));
        HistoryItem::Params params;
        params.download = record(first, DownloadStatus::completed);
        HistoryItem card(params);
        card.show();
        card.togglePreview();
        QTRY_VERIFY_WITH_TIMEOUT(card.isVideoInitialized(), 10000);
        // QPointer turns null when its object is destroyed, which is how the check below sees the
        // old controller released.
        QPointer<VideoController> old = card.videoController();
        params.download.savePath = second;
        card.setParams(params);
        // Waits for a controller that is both initialized and a different object from the old one.
        QTRY_VERIFY_WITH_TIMEOUT(card.isVideoInitialized() && card.videoController() != old.data(), 10000);
        QTRY_VERIFY(!old);                 // released
        QVERIFY(card.showVideoPreview());  // kept open across the new file
    }

    // Cards, previews opened and closed, and whole lists thrown away as a tab change does: the
    // UI thread never stalls on a player's set-up or teardown (no sound server here), and
    // every player thread ends.
    void previewsNeverStallTheUiThread() {
        const QString audio = MediaFixtures::makeAudio(m_dir.filePath(QStringLiteral("stall.mp3")), 1.0);
        QVERIFY(!audio.isEmpty());
        // The players of the tests before have shut down.
        QTRY_COMPARE_WITH_TIMEOUT(ThreadedMediaPlayer::runningThreads(), 0, 15000);
        // The longest gap between ticks of a 1 ms timer; a gap of n ms means the event loop was
        // blocked about that long.
        qint64 longest = 0;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(1);
        // restart() returns the time since the last tick and starts counting again.
        connect(&ticker, &QTimer::timeout, this, [&] { longest = qMax(longest, sinceTick.restart()); });
        sinceTick.start();
        ticker.start();
        // Rounds 0 and 2 wait for every video to open and close the previews before dropping the
        // list; round 1 drops it 5 ms after opening.
        for (int round = 0; round < 3; ++round) {
            const int threadsBefore =
                ThreadedMediaPlayer::runningThreads();  // the last round's may still end
            auto list = std::make_unique<QWidget>();
            QList<HistoryItem*> cards;
            for (int i = 0; i < 6; ++i) {
                HistoryItem::Params params;
                // Odd cards (1, 3, 5) play audio, even ones (0, 2, 4) video; each gets its own id.
                params.download = record(i % 2 ? audio : m_video, DownloadStatus::completed);
                params.download.id = QString::number(i);
                // Parented to list, so list.reset() deletes all six cards with it.
                cards.append(new HistoryItem(params, list.get()));
            }
            list->show();
            QTest::qWait(50);
            QVERIFY(ThreadedMediaPlayer::runningThreads() <= threadsBefore);  // nothing before a preview
            for (HistoryItem* card : cards) {
                card->togglePreview();
                if (card->isAudio()) {
                    // Audio cards also start playing, so their players are set up too.
                    card->toggleAudio();
                }
            }
            if (round == 1) {
                // Thrown away while the players are still opening.
                QTest::qWait(5);
            } else {
                for (HistoryItem* card : cards) {
                    if (card->isVideo()) {
                        QTRY_VERIFY_WITH_TIMEOUT(card->isVideoInitialized(), 10000);
                    }
                }
                for (HistoryItem* card : cards) {
                    card->togglePreview();
                }
                QTest::qWait(50);
            }
            // Deleting the list tears down its cards and players on the UI thread, while the
            // ticker measures any stall.
            list.reset();
        }
        // Every player thread must end before the result is judged.
        QTRY_COMPARE_WITH_TIMEOUT(ThreadedMediaPlayer::runningThreads(), 0, 15000);
        ticker.stop();
        QVERIFY2(longest < 1000, qPrintable(QStringLiteral("longest stall %1 ms").arg(longest)));
    }

    void deletedFileShowsMissing() {
        const QString path = m_dir.filePath(QStringLiteral("gone.mp4"));
        HistoryItem::Params params;
        params.download = record(path, DownloadStatus::completed);
        HistoryItem card(params);
        card.show();
        // No file at the path: the check settles on false, the missing badge shows, and no
        // controller is made.
        QTRY_COMPARE(card.fileExists(), std::optional<bool>(false));
        QTRY_VERIFY(card.findChild<QWidget*>(QStringLiteral("historyMissingBadge")));
        QVERIFY(!card.videoController());
    }

private:
    // Gives a fixed id "1" and title, and the same current UTC time for both timestamps; callers
    // that need distinct records change the id.
    static DownloadHistoryModel record(const QString& path, DownloadStatus status) {
        DownloadHistoryModel r;
        r.id = QStringLiteral("1");
        r.title = QStringLiteral("Clip");
        r.savePath = path;
        r.status = status;
        r.createdAt = r.updatedAt = QDateTime::currentDateTimeUtc();
        return r;
    }

    // Destroyed in reverse order: the path, then the temporary folder with its clips, then the
    // environment.
    std::unique_ptr<TestEnvironment> m_env;
    QTemporaryDir m_dir;
    QString m_video;
};

QTEST_MAIN(VideoCardTest)
#include "tst_video_card.moc"
