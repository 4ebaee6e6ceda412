/*
 * Runs six audio editor pages side by side, three rounds over, with a CPU hog running and all of
 * them sharing one FFmpegSessionManager. initTestCase builds the fixtures once in m_media,
 * including a raw ADTS copy of the AAC track. Each round copies the fixtures into a fresh folder
 * and gives each file its own page and harness. It waits until every page has loaded, spawns every
 * export at once, and then waits until each run has closed or stopped exporting. Each output is
 * then checked by path, size, codec and length, and bad results are gathered across rounds so that
 * one bad file doesn't hide the others.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <tuple>
#include <vector>

#include "features/editor/presentation/pages/audio_editor_page.h"
#include "platform/core/task_utils.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "platform/ffmpeg/media_probe.h"
#include "platform/logging/logger.h"
#include "platform/media/qt_audio_preview_player.h"
#include "support/cpu_hog.h"
#include "support/media_fixtures.h"
#include "support/view_harness.h"

// Audio editor exports of sister files in one folder, all at once beside a busy CPU, round
// after round: names that differ only in the case of their extension (in.mp3 and in.MP3) or in
// an extension written as another (in.aac is written as .m4a, like in.m4a) stage their output
// under the same name. Each run must end with its own file in place, smaller and readable.
namespace {
// Held through unique_ptr so the address stays fixed while the vector grows, since the close
// callback keeps a raw pointer to it.
struct Run {
    bool closed = false;
    // Set only from the close callback; a passing run needs it to equal input, so the export has
    // replaced the original in place.
    std::optional<QString> path;
    QString input;
    QString codec;
    // Taken right after the copy, so a passing output must be strictly smaller than the fixture.
    qint64 sizeBefore = 0;
    std::unique_ptr<ViewHarness> harness;
    AudioEditorPage* page = nullptr;
};
}  // namespace

class AudioExportsUnderLoadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        prepareViewTests();
        Logger::setConsoleEnabled(false);
        // The fixtures last 3.0 s, which the later 3000 ± 150 ms length check relies on.
        QVERIFY(MediaFixtures::makeOrdinaryAudio(m_media.path(), 3.0));
        // Copies the AAC stream without re-encoding into an ADTS file, so in.aac holds the same
        // audio as in.m4a in another container.
        QVERIFY(MediaFixtures::run("ffmpeg", {"-y", "-v", "error", "-i", m_media.filePath("aac128.m4a"),
                                              "-c:a", "copy", "-f", "adts", m_media.filePath("aac128.aac")}));
    }

    void sisterFilesCompressedAtOnce() {
        const CpuHog hog(3);
        FFmpegSessionManager ffmpeg;
        // Each entry gives the fixture, its name in the folder, the codec expected after export,
        // and the compression level.
        const QList<std::tuple<const char*, const char*, const char*, double>> jobs{
            {"aac128.m4a", "in.m4a", "aac", 0.55},      {"aac128.aac", "in.aac", "aac", 0.55},
            {"cbr128.mp3", "in.mp3", "mp3", 0.55},      {"vbr.mp3", "in.MP3", "mp3", 1.0},
            {"vorbis128.ogg", "in.ogg", "vorbis", 0.1}, {"vorbis128.ogg", "in.OGG", "vorbis", 0.55},
        };
        QStringList failures;
        for (int round = 0; round < 3; ++round) {
            QTemporaryDir folder;
            std::vector<std::unique_ptr<Run>> runs;
            for (const auto& [fixture, name, codec, level] : jobs) {
                auto run = std::make_unique<Run>();
                run->input = folder.filePath(QString::fromLatin1(name));
                run->codec = QString::fromLatin1(codec);
                QVERIFY(QFile::copy(m_media.filePath(QString::fromLatin1(fixture)), run->input));
                run->sizeBefore = QFileInfo(run->input).size();
                AudioEditorServices services;
                services.ffmpeg = &ffmpeg;
                services.createPlayer = QtAudioPreviewPlayer::factory();
                run->harness = ViewHarness::shown(QSize(720, 720));
                // Taken before the move into runs, so the callback points at the heap object and
                // not at the moved-from unique_ptr.
                Run* raw = run.get();
                run->page = new AudioEditorPage(
                    run->input, false,
                    [raw](std::optional<EditorOutput> output) -> QCoro::Task<> {
                        raw->closed = true;
                        raw->path = outputPathOf(output);
                        co_return;
                    },
                    {}, services);
                run->harness->setPage(run->page);
                run->page->setCompressionLevel(level);
                runs.push_back(std::move(run));
            }
            // Every page must finish loading before any export starts, so the six exports overlap.
            for (const auto& run : runs) {
                AudioEditorPage* page = run->page;
                QVERIFY(QTest::qWaitFor([page] { return page->isAudioInitialized(); }, 60000));
            }
            for (const auto& run : runs) {
                // Spawned without awaiting, so all exports run at the same time.
                spawn(run->page->exportAudio(), QStringLiteral("test"));
            }
            QVERIFY(QTest::qWaitFor(
                [&runs] {
                    return std::all_of(runs.begin(), runs.end(), [](const std::unique_ptr<Run>& run) {
                        // A run that stops exporting without closing counts as finished too, and
                        // the checks then report it with its snack text.
                        return run->closed || !run->page->isExporting();
                    });
                },
                300000));
            for (const auto& run : runs) {
                const QString name = QFileInfo(run->input).fileName();
                if (run->path != run->input) {
                    failures << name + QStringLiteral(": ") + run->harness->snackText();
                    continue;
                }
                const qint64 after = QFileInfo(run->input).size();
                MediaProbe probe;
                try {
                    probe = MediaFixtures::probeMedia(run->input);
                } catch (const std::exception& error) {
                    failures << name + QStringLiteral(" cannot be read: ") + QString::fromUtf8(error.what());
                    continue;
                }
                const auto audio = probe.firstStream(MediaStreamKind::Audio);
                // For example, a length of 3100 ms passes (off by 100) and 3200 ms fails (off by
                // 200); a file the same size as before also fails.
                if (after <= 0 || after >= run->sizeBefore || !audio || audio->codecName != run->codec ||
                    qAbs(probe.durationMs - 3000) > 150) {
                    failures << name + QStringLiteral(": %1 -> %2 bytes, %3 ms")
                                           .arg(run->sizeBefore)
                                           .arg(after)
                                           .arg(probe.durationMs);
                }
            }
            // Only the six files stay: no work file is left behind.
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), qsizetype(jobs.size()));
        }
        // Rounds are not stopped by these failures; they are all listed here, one per line.
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    }

private:
    QTemporaryDir m_media;
};

QTEST_MAIN(AudioExportsUnderLoadTest)
#include "tst_audio_exports_under_load.moc"
