#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "editor_fakes.h"
#include "features/editor/presentation/pages/audio_editor_page.h"
#include "features/editor/presentation/pages/video_editor_page.h"
#include "features/gallery/data/gallery_media_exporter.h"
#include "features/gallery/presentation/pages/gallery_tool_flow.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "platform/core/app_exception.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "platform/haptics/haptic_feedback.h"
#include "platform/logging/logger.h"
#include "support/fake_media_players.h"
#include "support/media_fixtures.h"
#include "support/small_disk.h"
#include "support/stub_ffmpeg.h"
#include "support/view_harness.h"
#include "support/wait_for_task.h"

// The three edit paths (the video editor, the audio editor, the gallery exporter) against the
// real ffmpeg and the faults an exit code hides: an output is taken only once it is proven, a
// bad one leaves neither a half file nor a touched original, and a full disk is named.
enum class EditPath { video, audio, gallery };
Q_DECLARE_METATYPE(EditPath)

namespace {

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ffmpeg 5.1 on a full disk: the output is written, the trailer is not, the exit code is 0.
const QString kTrailerErrorAfterExitZero =
    QString::fromLatin1(StubFfmpeg::kLastArgument) +
    "/usr/bin/ffmpeg \"$@\" 2>/dev/null\n"
    "echo \"[out @ 0x5] Error writing trailer of $last: No space left on "
    "device\" >&2\n"
    "exit 0\n";
// A file cut off on the disk behind a finished header: a cut Matroska file keeps its video
// stream and claims its whole length.
const QString kCutOffAfterExitZero = QString::fromLatin1(StubFfmpeg::kLastArgument) +
                                     "/usr/bin/ffmpeg \"$@\" 2>/dev/null || exit 1\n"
                                     "truncate -s $(( $(stat -c %s \"$last\") * 35 / 100 )) \"$last\"\n"
                                     "exit 0\n";
}  // namespace

class EditOutputsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        prepareViewTests();
        Logger::setConsoleEnabled(false);
        QVERIFY(m_media.isValid());
        m_clip = MediaFixtures::makeVideo(m_media.filePath("clip.mkv"), 3.0, 320, 240, true);
        m_song = MediaFixtures::makeAudio(m_media.filePath("song.mp3"), 2.0);
        QVERIFY(!m_clip.isEmpty() && !m_song.isEmpty());
        m_runner = std::make_unique<FFmpegSessionManager>();
    }
    void init() {
        m_work = std::make_unique<QTemporaryDir>();
        m_harness = ViewHarness::shown(QSize(960, 720));
        m_closes = 0;
    }
    void cleanup() {
        m_harness.reset();
        m_work.reset();
    }

    void exitZeroIsNoProof_data() {
        QTest::addColumn<EditPath>("path");
        QTest::addColumn<QString>("stub");
        QTest::addColumn<QString>("message");
        QTest::newRow("video editor, trailer error")
            << EditPath::video << kTrailerErrorAfterExitZero
            << "Error exporting video: Exception: No space left on device";
        QTest::newRow("audio editor, trailer error")
            << EditPath::audio << kTrailerErrorAfterExitZero
            << "Error exporting audio: Exception: No space left on device";
        QTest::newRow("gallery, trailer error")
            << EditPath::gallery << kTrailerErrorAfterExitZero << "No space left on device";
        QTest::newRow("video editor, cut-off MKV") << EditPath::video << kCutOffAfterExitZero
                                                   << "Error exporting video: Exception: The output lasts";
        QTest::newRow("gallery, cut-off MKV")
            << EditPath::gallery << kCutOffAfterExitZero << "The output lasts";
    }
    void exitZeroIsNoProof() {
        QFETCH(EditPath, path);
        QFETCH(QString, stub);
        QFETCH(QString, message);
        const Run run = [&] {
            StubFfmpeg ffmpeg(stub);
            return runPath(path, folder());
        }();
        QVERIFY2(run.message.startsWith(message), qPrintable(run.message));
        QCOMPARE(m_closes, 0);
        QCOMPARE(bytesOf(run.input), run.inputBytes);  // the original is as it was
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), run.before);
    }

    // A real full disk under each path: the run fails naming it, and the disk holds nothing
    // more than before.
    void realFullDisk_data() {
        QTest::addColumn<EditPath>("path");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("kibibytes");
        // The audio editor's input lies on the disk too (it edits the record's own file).
        QTest::newRow("video editor") << EditPath::video << "Error exporting video: Exception: " << 24;
        QTest::newRow("audio editor") << EditPath::audio << "Error exporting audio: Exception: " << 96;
        QTest::newRow("gallery") << EditPath::gallery << "" << 24;
    }
    void realFullDisk() {
        QFETCH(EditPath, path);
        QFETCH(QString, message);
        QFETCH(int, kibibytes);
        SmallDisk disk(folder(), kibibytes);
        if (!disk.isMounted()) {
            QSKIP("Mounting a small file system needs root");
        }
        const Run run = runPath(path, folder());
        QVERIFY2(run.message.startsWith(message), qPrintable(run.message));
        QVERIFY2(run.message.endsWith("No space left on device"), qPrintable(run.message));
        QCOMPARE(m_closes, 0);
        QCOMPARE(bytesOf(run.input), run.inputBytes);
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), run.before);
    }

    // An input whose title reads like a write error: ffmpeg echoes the tag in its log, and the
    // edit is still proven and taken.
    void aTitleThatReadsLikeAnErrorIsNoError_data() {
        QTest::addColumn<EditPath>("path");
        QTest::newRow("video editor") << EditPath::video;
        QTest::newRow("audio editor") << EditPath::audio;
        QTest::newRow("gallery") << EditPath::gallery;
    }
    void aTitleThatReadsLikeAnErrorIsNoError() {
        QFETCH(EditPath, path);
        const QString clip = m_clip;
        const QString song = m_song;
        const auto restore = qScopeGuard([&] {
            m_clip = clip;
            m_song = song;
        });
        m_clip = titled(clip, m_media.filePath(QStringLiteral("titled.mkv")));
        m_song = titled(song, m_media.filePath(QStringLiteral("titled.mp3")));
        QVERIFY(!m_clip.isEmpty() && !m_song.isEmpty());
        const Run run = runPath(path, folder());
        QVERIFY2(run.message.isEmpty() || run.message.startsWith("Video saved") ||
                     run.message.startsWith("Audio saved"),
                 qPrintable(run.message));
        QVERIFY(QFileInfo(run.output).size() > 0);
        QCOMPARE(m_closes, path == EditPath::gallery ? 0 : 1);
    }

    // The host takes the proven output (the record points at it) and then fails: the output
    // stays where the record points, and the failure is reported.
    void aHostFailingAfterTheUpdateKeepsTheOutput_data() {
        QTest::addColumn<EditPath>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("video editor")
            << EditPath::video << "Error exporting video: Exception: database is locked";
        QTest::newRow("audio editor")
            << EditPath::audio << "Error exporting audio: Exception: database is locked";
    }
    void aHostFailingAfterTheUpdateKeepsTheOutput() {
        QFETCH(EditPath, path);
        QFETCH(QString, message);
        m_closeFailure = QStringLiteral("database is locked");
        const Run run = runPath(path, folder());
        m_closeFailure.reset();
        // Saved, and then the host's failure.
        QVERIFY2(run.message.startsWith("Video saved") || run.message.startsWith("Audio saved"),
                 qPrintable(run.message));
        m_harness->host->hideCurrentSnackBar();
        QTRY_COMPARE(m_harness->snackText(), message);
        QCOMPARE(m_closes, 1);
        QVERIFY2(QFileInfo(run.output).size() > 0, qPrintable(run.output));
        // The proven output at its place, nothing staged beside it.
        const QStringList staged =
            QDir(folder()).entryList({QStringLiteral("*klipvane-partial*")}, QDir::Files | QDir::Hidden);
        QVERIFY2(staged.isEmpty(), qPrintable(staged.join(',')));
    }

    // Saving a gallery result into a full download folder says why it failed.
    void galleryResultSavedToAFullDisk() {
        SmallDisk disk(folder(), 64);
        if (!disk.isMounted()) {
            QSKIP("Mounting a small file system needs root");
        }
        try {
            GalleryToolFlow::copyToStorageDirectory(m_clip, folder());
            QFAIL("saved onto a full disk");
        } catch (const AppException& error) {
            QVERIFY2(error.message().endsWith("No space left on device"), qPrintable(error.message()));
        }
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // The same paths with nothing wrong: each output is proven and takes its name, and the
    // length that proved it goes with it.
    void goodOutputs_data() {
        QTest::addColumn<EditPath>("path");
        QTest::newRow("video editor") << EditPath::video;
        QTest::newRow("audio editor") << EditPath::audio;
        QTest::newRow("gallery") << EditPath::gallery;
    }
    void goodOutputs() {
        QFETCH(EditPath, path);
        const Run run = runPath(path, folder());
        QVERIFY2(run.message.isEmpty() || run.message.startsWith("Video saved") ||
                     run.message.startsWith("Audio saved"),
                 qPrintable(run.message));
        QVERIFY(QFileInfo(run.output).size() > 0);
        const QStringList staged = QDir(folder()).entryList(
            {QStringLiteral("*klipvane-partial*"), QStringLiteral("*_tmp.tmp")}, QDir::Files);
        QVERIFY2(staged.isEmpty(), qPrintable(staged.join(',')));
        if (path != EditPath::gallery) {
            QCOMPARE(m_closes, 1);
            // The editors keep 0.5..2.0 s: the record gets the output's own length.
            QVERIFY2(qAbs(m_closedDurationMs - 1500) <= 100, qPrintable(QString::number(m_closedDurationMs)));
        }
    }

private:
    struct Run {
        QString message;  // the snack bar or the exception's text; empty on a silent success
        QString input;
        QByteArray inputBytes;
        QStringList before;  // the target folder's files before the run
        QString output;
    };

    // A copy of `source` whose title tag reads "No space left on device".
    static QString titled(const QString& source, const QString& target) {
        if (QFileInfo::exists(target)) {
            return target;
        }
        const bool made = MediaFixtures::run(
            QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-i", source, "-map", "0", "-c", "copy",
                                       "-metadata", "title=No space left on device", "-y", target});
        return made ? target : QString();
    }

    QString folder() const { return m_work->filePath(QStringLiteral("target")); }

    Run runPath(EditPath path, const QString& target) {
        QDir().mkpath(target);
        Run run;
        switch (path) {
            case EditPath::video:
                run.input = m_clip;
                break;
            case EditPath::audio:
                // The audio editor edits the record's own file, in its folder.
                run.input = target + QStringLiteral("/song.mp3");
                QFile::copy(m_song, run.input);
                break;
            case EditPath::gallery:
                run.input = m_clip;
                break;
        }
        run.inputBytes = bytesOf(run.input);
        run.before = QDir(target).entryList(QDir::Files | QDir::Hidden);
        if (path == EditPath::gallery) {
            GalleryMediaExporter exporter(
                *m_runner, {[target] { return target; }, [] { return QDateTime::currentMSecsSinceEpoch(); }});
            try {
                run.output = TestTasks::waitFor(
                    exporter.exportMedia(run.input, GalleryMediaKind::video, "MKV", 0, false, false));
            } catch (const GalleryMediaExportException& error) {
                run.message = error.message();
            }
            return run;
        }
        if (path == EditPath::video) {
            VideoEditorServices services;
            services.ffmpeg = m_runner.get();
            services.createVideoController = ScriptedVideoController::factory(3000);
            services.haptics = &HapticFeedback::silent();
            services.documentsFolder = [target] { return target; };
            services.temporaryFolder = [this] { return m_work->path(); };
            services.currentTimeMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
            auto* page = new VideoEditorPage(run.input, false, onClose(&run), {}, services);
            m_harness->setPage(page);
            [&] { QTRY_VERIFY(page->isVideoInitialized()); }();
            page->setTrimRange(500, 2000);
            page->tapFormat(QStringLiteral("MKV"));
            QSignalSpy finished(page, &VideoEditorPage::exportFinished);
            spawn(page->exportVideo());
            [&] { QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000); }();
        } else {
            AudioEditorServices services;
            services.ffmpeg = m_runner.get();
            services.createPlayer = FakeAudioPreviewPlayer::factory();
            services.haptics = &HapticFeedback::silent();
            auto* page = new AudioEditorPage(run.input, false, onClose(&run), {}, services);
            m_harness->setPage(page);
            [&] { QTRY_VERIFY(page->isAudioInitialized()); }();
            page->setTrimRange(500, 2000);
            page->selectFormat(QStringLiteral("WAV"));
            TestTasks::waitFor(page->exportAudio());
        }
        run.message = m_harness->snackText();
        return run;
    }

    EditorCloseCallback onClose(Run* run) {
        return [this, run](std::optional<EditorOutput> output) -> QCoro::Task<> {
            if (output) {
                ++m_closes;
                m_closedDurationMs = output->durationMs;
                run->output = output->path;
            }
            if (m_closeFailure) {
                throw AppException(*m_closeFailure);
            }
            co_return;
        };
    }

    QTemporaryDir m_media;
    QString m_clip;
    QString m_song;
    std::unique_ptr<FFmpegSessionManager> m_runner;
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<ViewHarness> m_harness;
    int m_closes = 0;
    qint64 m_closedDurationMs = 0;
    std::optional<QString> m_closeFailure;  // what the host throws once it took the output
};

QTEST_MAIN(EditOutputsTest)
#include "tst_edit_outputs.moc"
