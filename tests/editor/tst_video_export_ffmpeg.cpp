/*
 * Runs the video editor page's export through a real FFmpegSessionManager and checks the written
 * files with ffprobe. One 2 s source clip is made once and shared by every test. Each test gets a
 * freshly shown harness and an empty close list. open() builds the page with a scripted player of
 * a chosen duration and a close callback that records the output path. Tests wait on that list or
 * on exportFinished, then inspect the result. cleanup deletes the documents folder so no output
 * leaks into the next test.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "editor_fakes.h"
#include "features/editor/presentation/pages/video_editor_page.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/locale_controller.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_session.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "support/media_fixtures.h"
#include "support/view_harness.h"
#include "support/wait_for_task.h"

// The page's export through the real ffmpeg: every format, checked with ffprobe, and a real
// stop of a long encode.
class TestVideoExportFfmpeg : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        LocaleController::instance().setLocale(QStringLiteral("en"));
        QVERIFY(m_dir.isValid());
        // A 2 s clip of 160 x 120; the everyFormat rows expect an audio codec in the output, so
        // the source must carry audio.
        m_clip = MediaFixtures::makeVideo(m_dir.filePath(QStringLiteral("clip.mp4")), 2.0, 160, 120, true);
        QVERIFY(!m_clip.isEmpty());
        // One manager for the whole run, handed to every page through open().
        m_manager = std::make_unique<FFmpegSessionManager>();
    }

    void init() {
        m_harness = ViewHarness::shown(QSize(900, 700));
        m_host = m_harness->host;
        // Every test waits for exactly one close, so the list must start empty.
        m_closes.clear();
    }
    void cleanup() {
        m_harness.reset();
        // Each test looks at its own outputs only.
        QDir(docs()).removeRecursively();
    }

    void everyFormat_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("removeAudio");
        QTest::addColumn<QString>("videoCodec");
        QTest::addColumn<QString>("audioCodec");  // empty: no audio stream
        QTest::newRow("MP4") << "MP4" << false << "h264"
                             << "aac";
        QTest::newRow("AVI") << "AVI" << false << "mpeg4"
                             << "mp3";
        QTest::newRow("MOV") << "MOV" << false << "h264"
                             << "aac";
        QTest::newRow("FLV") << "FLV" << false << "flv1"
                             << "mp3";
        QTest::newRow("3GP") << "3GP" << false << "mpeg4"
                             << "aac";
        QTest::newRow("WEBM") << "WEBM" << false << "vp9"
                              << "opus";
        QTest::newRow("MKV") << "MKV" << false << "h264"
                             << "aac";
        // Removing the audio track must leave the output with no audio stream at all, which the
        // empty audio codec column checks.
        QTest::newRow("MKV without audio") << "MKV" << true << "h264"
                                           << "";
    }
    void everyFormat() {
        QFETCH(QString, format);
        QFETCH(bool, removeAudio);
        QFETCH(QString, videoCodec);
        QFETCH(QString, audioCodec);
        VideoEditorPage* page = open(m_clip);
        // Keeps 500 to 1700 ms, so 1.2 s of picture is expected in the duration check below.
        page->setTrimRange(500, 1700);
        page->tapFormat(format);
        page->setRemoveAudioTrack(removeAudio);
        spawn(page->exportVideo());
        // A real encode, hence the 60 s timeout; the close callback runs once with the output
        // path.
        QTRY_COMPARE_WITH_TIMEOUT(m_closes.size(), 1, 60000);
        QVERIFY(m_closes.first().has_value());
        const QString output = *m_closes.first();
        QVERIFY(QFileInfo(output).size() > 0);
        // The probe text holds one codec_type/codec_name pair per stream, so each check passes if
        // any stream matches.
        const QString video = MediaFixtures::probe(output, QStringLiteral("stream=codec_type,codec_name"));
        QVERIFY2(video.contains(QStringLiteral("codec_name=") + videoCodec), qPrintable(video));
        if (audioCodec.isEmpty()) {
            QVERIFY2(!video.contains(QStringLiteral("codec_type=audio")), qPrintable(video));
        } else {
            QVERIFY2(video.contains(QStringLiteral("codec_name=") + audioCodec), qPrintable(video));
        }
        // 3GP re-times the picture to 24 fps ("-r 24"): ffmpeg may keep one frame more there.
        const double slack = format == QLatin1String("3GP") ? 0.05 + 1.0 / 24 : 0.05;
        // With the 3GP slack of 0.05 + 1/24 ≈ 0.092, a 1.2 s cut may measure from about 1.108 to
        // 1.292 s.
        const double duration = videoDurationOf(output);
        QVERIFY2(qAbs(duration - 1.2) <= slack, qPrintable(QString::number(duration)));
    }

    void aKeptLengthUnderOneSecond() {
        VideoEditorPage* page = open(m_clip);
        // Keeps 1000 to 1700 ms, a length of 0.7 s, under one whole second.
        page->setTrimRange(1000, 1700);
        spawn(page->exportVideo());
        QTRY_COMPARE_WITH_TIMEOUT(m_closes.size(), 1, 60000);
        const double duration = videoDurationOf(*m_closes.first());
        QVERIFY2(qAbs(duration - 0.7) <= 0.05, qPrintable(QString::number(duration)));
    }

    void aStartPastTheRealEndFails() {
        // The player believes in 4 s; the file holds 2: ffmpeg writes no video.
        VideoEditorPage* page = open(m_clip, 4000);
        page->setTrimRange(3000, 4000);
        QSignalSpy finished(page, &VideoEditorPage::exportFinished);
        spawn(page->exportVideo());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
        // The export still finishes, but the close callback is never called.
        QVERIFY(m_closes.isEmpty());
        // A failed run must not leave a partial edited_* file in the documents folder.
        const QStringList left = QDir(docs()).entryList(QStringList{QStringLiteral("edited_*")}, QDir::Files);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(',')));
    }

    void aRealStopOfALongEncode() {
        const QString longClip =
            MediaFixtures::makeVideo(m_dir.filePath(QStringLiteral("long.mp4")), 40.0, 640, 360, true);
        QVERIFY(!longClip.isEmpty());
        VideoEditorPage* page = open(longClip, 40000);
        page->tapFormat(QStringLiteral("WEBM"));
        QSignalSpy finished(page, &VideoEditorPage::exportFinished);
        spawn(page->exportVideo());
        // The session exists only once the export has reached ffmpeg, so it is polled for.
        QTRY_VERIFY(page->exportSession());
        const std::shared_ptr<FFmpegSession> session = page->exportSession();
        // The output file is taken from the session's last argument.
        const QString output = session->arguments().last();
        // Well under way: the encoder has written part of the file.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(output).size() > 0, 20000);
        QVERIFY(!session->isFinished());
        // What the dialog's Stop does.
        TestTasks::waitFor(page->cancelExport(false));
        QVERIFY(page->isCancelling());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QVERIFY(session->isFinished());
        // A stopped encode is expected to end with return code 255.
        QCOMPARE(session->result().returnCode, std::optional<int>(255));
        // The partly written output must be removed after the stop.
        QVERIFY(!QFileInfo::exists(output));
        QVERIFY(m_closes.isEmpty());
        QVERIFY(!page->isExporting());
    }

private:
    QString docs() const { return m_dir.filePath(QStringLiteral("docs")); }
    // Creates the page on the harness host with services pointing at the shared manager and the
    // per-test documents folder. It returns only once the scripted player reports the video as
    // initialized.
    VideoEditorPage* open(const QString& input, qint64 durationMs = 2000) {
        VideoEditorServices s;
        s.ffmpeg = m_manager.get();
        s.createVideoController = ScriptedVideoController::factory(durationMs);
        const QString folder = docs();
        // The folder is captured by value, so the lambda does not depend on this object.
        s.documentsFolder = [folder] { return folder; };
        s.currentTimeMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
        auto* page = new VideoEditorPage(
            input, false,
            [this](std::optional<EditorOutput> output) -> QCoro::Task<> {
                m_closes.append(outputPathOf(output));
                co_return;
            },
            {}, s);
        m_host->setPage(page);
        // QTRY_VERIFY returns with no value when it fails, which cannot compile in a function
        // returning a pointer, hence the void lambda.
        [&] { QTRY_VERIFY(page->isVideoInitialized()); }();
        return page;
    }
    // The kept length of the picture: its frames over its frame rate (the container's own
    // duration also counts the audio encoder's last frame, up to ~80 ms more).
    static double videoDurationOf(const QString& path) {
        QString text;
        MediaFixtures::run(
            QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
             QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
             QStringLiteral("stream=nb_read_frames,r_frame_rate"), QStringLiteral("-of"),
             QStringLiteral("default=noprint_wrappers=1"), path},
            &text);
        // frames stays -1 and rate 0 when ffprobe prints nothing usable.
        double frames = -1;
        double rate = 0;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("nb_read_frames="))) {
                frames = line.section(QLatin1Char('='), 1).toDouble();
            } else if (line.startsWith(QLatin1String("r_frame_rate="))) {
                const QString fraction = line.section(QLatin1Char('='), 1);
                const double den = fraction.section(QLatin1Char('/'), 1).toDouble();
                // r_frame_rate is a fraction such as "25/1"; a zero or missing denominator leaves
                // the rate at 0.
                rate = den > 0 ? fraction.section(QLatin1Char('/'), 0, 0).toDouble() / den : 0;
            }
        }
        // For example, 30 frames at 25/1 give 1.2 s; a missing rate yields -1, which no duration
        // check accepts.
        return rate > 0 ? frames / rate : -1;
    }

    QTemporaryDir m_dir;
    QString m_clip;
    std::unique_ptr<FFmpegSessionManager> m_manager;
    std::unique_ptr<ViewHarness> m_harness;
    OverlayHost* m_host = nullptr;
    // One entry per close of a page, holding the path outputPathOf gives for that close.
    QList<std::optional<QString>> m_closes;
};

QTEST_MAIN(TestVideoExportFfmpeg)
#include "tst_video_export_ffmpeg.moc"
