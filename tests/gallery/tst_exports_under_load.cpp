/*
 * Runs six audio exports at once, each through its own exporter, all sharing one FFmpeg session
 * manager and one environment whose folder and clock are fixed for the round. A CpuHog is alive
 * for the whole test. After every outcome is done, it checks that each path is distinct, readable,
 * holds the expected codec and lasts close to three seconds, and that the folder holds nothing but
 * those outputs. Failures are collected over three rounds and reported together at the end.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <tuple>
#include <vector>

#include "features/gallery/data/gallery_media_exporter.h"
#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "platform/ffmpeg/media_probe.h"
#include "platform/logging/logger.h"
#include "support/cpu_hog.h"
#include "support/media_fixtures.h"

// Gallery exports begun together (one folder, one millisecond), beside a busy CPU, round after
// round: each must answer a file of its own, whole and readable.
namespace {
// Holds a path on success or a message on failure; done is set in both cases.
struct Outcome {
    QString path;
    QString failure;
    bool done = false;
};

QCoro::Task<> exportInto(GalleryMediaExporter& exporter, QString input, QString format, bool compress,
                         Outcome& outcome) {
    // Both exception kinds are caught, so a failing job is recorded in its outcome rather than
    // escaping the coroutine, which nothing awaits.
    try {
        auto exporting = exporter.exportMedia(input, GalleryMediaKind::audio, format, 0.55, compress, false);
        outcome.path = co_await std::move(exporting);
    } catch (const GalleryMediaExportException& error) {
        outcome.failure = error.message();
    } catch (const std::exception& error) {
        outcome.failure = QString::fromUtf8(error.what());
    }
    outcome.done = true;
}
}  // namespace

class GalleryExportsUnderLoadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        // Creates the fixture inputs named in jobs once, in m_media, each three seconds long.
        QVERIFY(MediaFixtures::makeOrdinaryAudio(m_media.path(), 3.0));
    }

    void exportsBegunTogether() {
        // Lives until the method returns, so the load lasts through every round.
        const CpuHog hog(3);
        FFmpegSessionManager ffmpeg;
        // The codec each output must hold.
        const QList<std::tuple<const char*, const char*, bool, const char*>> jobs{
            {"aac128.m4a", "AAC", true, "aac"},     {"cbr128.mp3", "MP3", true, "mp3"},
            {"vbr.mp3", "MP3", true, "mp3"},        {"vorbis128.ogg", "OGG", true, "vorbis"},
            {"cbr128.mp3", "OGG", false, "vorbis"}, {"aac128.m4a", "MP3", false, "mp3"},
        };
        QStringList failures;
        for (int round = 0; round < 3; ++round) {
            // Each round gets a fresh folder, which is removed when the iteration ends.
            QTemporaryDir folder;
            GalleryMediaExporter::Environment environment;
            const QString out = folder.path();
            environment.temporaryDir = [out] { return out; };
            // A constant clock gives every exporter the same millisecond, so output names cannot
            // differ by time alone.
            environment.nowMs = [] { return qint64(1765000000000); };
            std::vector<std::unique_ptr<GalleryMediaExporter>> exporters;
            // Sized before any export starts: exportInto keeps references into this vector, so it
            // must never reallocate.
            std::vector<Outcome> outcomes(jobs.size());
            for (qsizetype i = 0; i < jobs.size(); ++i) {
                const auto& [input, format, compress, codec] = jobs.at(i);
                // Exporters stay in the vector until the round ends, so each outlives the
                // coroutine using it.
                exporters.push_back(std::make_unique<GalleryMediaExporter>(ffmpeg, environment));
                exportInto(*exporters.back(), m_media.filePath(QString::fromLatin1(input)),
                           QString::fromLatin1(format), compress, outcomes[size_t(i)]);
            }
            // Waits up to 300000 ms, which is five minutes; QVERIFY ends the test if the jobs are
            // still running then.
            QVERIFY(QTest::qWaitFor(
                [&outcomes] {
                    return std::all_of(outcomes.begin(), outcomes.end(),
                                       [](const Outcome& outcome) { return outcome.done; });
                },
                300000));
            QSet<QString> paths;
            for (qsizetype i = 0; i < jobs.size(); ++i) {
                const Outcome& outcome = outcomes[size_t(i)];
                const QString job = QStringLiteral("%1 to %2: ")
                                        .arg(QString::fromLatin1(std::get<0>(jobs.at(i))),
                                             QString::fromLatin1(std::get<1>(jobs.at(i))));
                if (!outcome.failure.isEmpty()) {
                    failures << job + outcome.failure;
                    continue;
                }
                // A path already seen means two jobs answered the same file.
                if (paths.contains(outcome.path)) {
                    failures << job + QStringLiteral("answered another run's file ") + outcome.path;
                    continue;
                }
                paths.insert(outcome.path);
                MediaProbe probe;
                try {
                    probe = MediaFixtures::probeMedia(outcome.path);
                } catch (const std::exception& error) {
                    failures << job + outcome.path + QStringLiteral(" cannot be read: ") +
                                    QString::fromUtf8(error.what());
                    continue;
                }
                const auto audio = probe.firstStream(MediaStreamKind::Audio);
                if (!audio || audio->codecName != QLatin1String(std::get<3>(jobs.at(i))) ||
                    qAbs(probe.durationMs - 3000) > 150) {
                    failures << job + QStringLiteral("%1 holds %2 for %3 ms")
                                          .arg(outcome.path, audio ? audio->codecName : QString())
                                          .arg(probe.durationMs);
                }
            }
            // The outputs alone stay: no work file is left behind.
            QCOMPARE(QDir(out).entryList(QDir::Files).size(), qsizetype(paths.size()));
        }
        // All failures from every round are reported at once, one per line.
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    }

private:
    QTemporaryDir m_media;
};

QTEST_GUILESS_MAIN(GalleryExportsUnderLoadTest)
#include "tst_exports_under_load.moc"
