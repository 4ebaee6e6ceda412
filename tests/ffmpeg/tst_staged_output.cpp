#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/ffmpeg/ffmpeg_session_manager.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/files/output_name_claim.h"
#include "platform/logging/logger.h"
#include "support/media_fixtures.h"
#include "support/test_http_server.h"
#include "support/wait_for_task.h"

// A stream copy as a download makes it, of media whose tags read like FFmpeg's write errors:
// ffmpeg echoes the tags (and the names of its input and output) in its log, and the output
// is still proven and committed.
class StagedOutputTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // `source` with its title (and a comment) set to `tag`.
    QString tagged(const QString& source, const QString& name, const QString& tag) const {
        const QString target = path(name);
        const bool made =
            MediaFixtures::run(QStringLiteral("ffmpeg"),
                               {"-nostdin", "-v", "error", "-i", source, "-map", "0", "-c", "copy",
                                "-metadata", "title=" + tag, "-metadata", "comment=" + tag, "-y", target});
        return made ? target : QString();
    }

private Q_SLOTS:
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        QVERIFY(m_dir.isValid());
    }

    void taggedInputsAreCopied_data() {
        QTest::addColumn<QString>("source");  // a file name made by MediaFixtures
        QTest::addColumn<QString>("tag");     // empty: the input has no tags
        QTest::addColumn<QString>("target");  // the output's file name
        QTest::addColumn<bool>("overHttp");
        QTest::addColumn<bool>("video");
        const QString full = QStringLiteral("No space left on device");
        QTest::newRow("mkv, full-disk title") << "clip.mkv" << full << "out.mkv" << false << true;
        QTest::newRow("mp4 over http, full-disk title") << "clip.mp4" << full << "out.mp4" << true << true;
        QTest::newRow("mp3, trailer error title") << "tone.mp3"
                                                  << "Error writing trailer of x: Disk quota exceeded"
                                                  << "out.mp3" << false << false;
        // A download's file is named after its title; ffmpeg names its output in the log.
        QTest::newRow("output named like an error") << "clip.mkv"
                                                    << "" << full + ".mkv" << true << true;
    }
    void taggedInputsAreCopied() {
        QFETCH(QString, source);
        QFETCH(QString, tag);
        QFETCH(QString, target);
        QFETCH(bool, overHttp);
        QFETCH(bool, video);
        const QString made =
            video ? MediaFixtures::makeVideo(path(source), 1.5) : MediaFixtures::makeAudio(path(source), 1.5);
        QVERIFY(!made.isEmpty());
        const QString input = tag.isEmpty() ? made : tagged(made, QStringLiteral("tagged_") + source, tag);
        QVERIFY(!input.isEmpty());
        TestHttpServer server;
        QVERIFY(server.listen());
        server.serveDirectory(QStringLiteral("/media/"), m_dir.path());
        const QString location =
            overHttp ? server.url(QStringLiteral("/media/") + QFileInfo(input).fileName()) : input;
        QTemporaryDir out;
        const QString output = out.filePath(target);

        FFmpegSessionManager runner;
        FFmpegStagedOutput staged(output, &runner);
        QStringList arguments;
        if (overHttp) {
            arguments << "-protocol_whitelist"
                      << "http,https,tls,tcp,crypto";
        }
        arguments << "-i" << location << "-map"
                  << "0"
                  << "-c"
                  << "copy"
                  << "-y" << staged.stagingPath();
        FFmpegOutputExpectation expectation;
        expectation.video = video;
        expectation.audio = true;
        expectation.durationMs = 1500;
        const FFmpegOutputResult result = TestTasks::waitFor(staged.run(arguments, expectation));
        // The log did echo the tag or the output's name: what is read as an error tells them apart.
        const QString echoed = tag.isEmpty() ? QFileInfo(target).completeBaseName() : tag;
        QVERIFY2(result.session.logs.contains(echoed), qPrintable(result.session.logs));
        QVERIFY2(result.isCommitted(), qPrintable(result.reason + "\n" + result.session.logs));
        QVERIFY(!result.noSpace);
        QVERIFY(QFileInfo(output).size() > 0);
        QVERIFY(!QFileInfo::exists(staged.stagingPath()));
    }

    // An output under a name chosen because it was free: what takes the name while FFmpeg
    // runs (a file, a link to nowhere, the next names too) is left as it is, and the output
    // takes the first name still free, passing over a name another live run is to publish
    // under.
    void aNameTakenDuringTheRunIsLeftAlone_data() {
        QTest::addColumn<QStringList>("takenDuringRun");  // names made once FFmpeg has started
        QTest::addColumn<int>("heldByAnotherRun");        // n: "song_<n>.mp3" is claimed; 0: none
        QTest::addColumn<QString>("committedAs");
        QTest::newRow("still free") << QStringList{} << 0 << "song.mp3";
        QTest::newRow("a file") << QStringList{"song.mp3"} << 0 << "song_1.mp3";
        QTest::newRow("a file and the next name")
            << QStringList{"song.mp3", "song_1.mp3"} << 0 << "song_2.mp3";
        QTest::newRow("a link to nowhere") << QStringList{"@song.mp3"} << 0 << "song_1.mp3";
        QTest::newRow("a file, and the next name another run's")
            << QStringList{"song.mp3"} << 1 << "song_2.mp3";
    }
    void aNameTakenDuringTheRunIsLeftAlone() {
        QFETCH(QStringList, takenDuringRun);
        QFETCH(int, heldByAnotherRun);
        QFETCH(QString, committedAs);
        const QString input = MediaFixtures::makeAudio(path(QStringLiteral("free_name_input.wav")), 1.0);
        QVERIFY(!input.isEmpty());
        QTemporaryDir out;
        FFmpegSessionManager runner;
        OutputNameClaim another;
        if (heldByAnotherRun > 0) {
            QCOMPARE(
                another.take(out.path(), QStringLiteral("song_"), heldByAnotherRun, QStringLiteral(".mp3")),
                out.filePath(QStringLiteral("song_%1.mp3").arg(heldByAnotherRun)));
        }
        FFmpegStagedOutput staged(out.filePath(QStringLiteral("song.mp3")), &runner);
        staged.keepToFreeNames();
        const QStringList arguments{"-i", input, "-c:a", "libmp3lame", "-y", staged.stagingPath()};
        FFmpegOutputExpectation expectation;
        expectation.audio = true;
        expectation.durationMs = 1000;
        const auto takeNames = [&](FFmpegSessionId) {
            for (const QString& entry : takenDuringRun) {
                if (entry.startsWith(u'@')) {
                    QFile::link(out.filePath(QStringLiteral("nowhere")), out.filePath(entry.mid(1)));
                    continue;
                }
                QFile file(out.filePath(entry));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("the user's " + entry.toUtf8());
            }
        };
        const FFmpegOutputResult result =
            TestTasks::waitFor(staged.run(arguments, expectation, {}, takeNames));
        QVERIFY2(result.isCommitted(), qPrintable(result.reason));
        QCOMPARE(staged.target(), out.filePath(committedAs));
        QVERIFY(TestTasks::waitFor(runner.probe(staged.target())).hasAudio());
        for (const QString& entry : takenDuringRun) {
            if (entry.startsWith(u'@')) {
                QCOMPARE(QFileInfo(out.filePath(entry.mid(1))).symLinkTarget(), out.filePath("nowhere"));
                continue;
            }
            QFile file(out.filePath(entry));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), "the user's " + entry.toUtf8());
        }
        QVERIFY(!QFileInfo::exists(staged.stagingPath()));
    }
};

QTEST_GUILESS_MAIN(StagedOutputTest)
#include "tst_staged_output.moc"
