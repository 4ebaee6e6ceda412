// Faults from outside (a full disk, a store that refuses writes) must never be reported as a
// success, never cost the user's data and never leave temporary files behind.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "engine_fixture.h"
#include "infrastructure/database/retrying_history_repository.h"
#include "infrastructure/service/download_file_name.h"
#include "platform/core/clock.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/paths/app_paths.h"
#include "support/await_task.h"
#include "support/full_disk_repository.h"
#include "support/media_fixtures.h"
#include "support/stub_ffmpeg.h"

namespace {
QStringList savedFiles() {
    return QDir(AppPaths::documentsDir()).entryList(QDir::Files | QDir::Hidden);
}

QString serveClip(EngineFixture& f, const QString& dir, const QString& name, double seconds = 2.0) {
    const QString path = MediaFixtures::makeVideo(dir + "/" + name, seconds, 320, 240);
    TestHttpResponse response;
    response.filePath = path;
    f.server.routeResponse("GET", "/media/" + name, response);
    return f.server.url("/media/" + name);
}

const char* kLastArgument = StubFfmpeg::kLastArgument;
// Bytes that are neither media nor text: FFmpeg is handed them and refuses them.
const QByteArray kNotMedia("\x01\x02\x03\x04not a video at all\x7f", 23);
}  // namespace

class DownloadLossesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ffmpeg exiting 0 is no proof: the output is checked before it replaces anything, and a
    // bad one fails the record, leaves no file at the save path and no partial one beside it.
    void badOutputFailsTheDownload_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("stub");
        QTest::addColumn<QString>("message");
        const QString last = QString::fromLatin1(kLastArgument);
        QTest::newRow("full disk, exit 0, mp4") << "720p"
                                                << last +
                                                       "printf 'ftyp-broken' > \"$last\"\n"
                                                       "echo \"[mp4 @ 0x55] Error writing trailer of $last: "
                                                       "No space left on device\" >&2\nexit 0\n"
                                                << "Exception: Conversion failed: No space left on device";
        QTest::newRow("full disk, exit 0, mp3")
            << "MP3 320kbps"
            << last +
                   "printf 'ID3-partial' > \"$last\"\n"
                   "echo \"av_interleaved_write_frame(): No space left on device\" >&2\nexit 0\n"
            << "Exception: Conversion failed: No space left on device";
        QTest::newRow("partial mp3, exit 1")
            << "MP3 128kbps"
            << last + "printf 'ID3-partial' > \"$last\"\necho 'Conversion failed!' >&2\nexit 1\n"
            << "Exception: Conversion failed: Conversion failed!";
        QTest::newRow("unreadable output, exit 0")
            << "720p" << last + "printf 'not a video' > \"$last\"\nexit 0\n"
            << "Exception: Conversion failed: the output cannot be read";
        // Runs the real ffmpeg but cuts its output to 0.4 s of the 2 s clip.
        QTest::newRow("short output, exit 0")
            << "480p"
            << "n=$#; i=0\nfor a; do i=$((i+1)); if [ $i -lt $n ]; then set -- \"$@\" \"$a\"; else "
               "last=\"$a\"; fi; "
               "done\nshift $n\nexec /usr/bin/ffmpeg \"$@\" -t 0.4 \"$last\"\n"
            << "Exception: Conversion failed: the output lasts 0.4 s instead of 2.0 s";
    }
    void badOutputFailsTheDownload() {
        QFETCH(QString, format);
        QFETCH(QString, stub);
        QFETCH(QString, message);
        EngineFixture f;
        QTemporaryDir media;
        const QString url = serveClip(f, media.path(), "clip.mp4");
        StubFfmpeg ffmpeg(stub);

        const DownloadHistoryModel started = f.start(url, format, "Clip", 2);
        QVERIFY(f.waitForEnd(started.id));

        const DownloadProgress last = f.eventsOf(started.id).last();
        QVERIFY(!last.isCompleted);
        QVERIFY2(last.errorMessage && last.errorMessage->startsWith(message),
                 qPrintable(last.errorMessage.value_or("-")));
        QVERIFY(!f.eventTrail(started.id).contains("100:done"));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        QCOMPARE(f.record(started.id)->fileSize, 0);
        QVERIFY(f.notifications->shown.last().body.startsWith("Download failed: "));
        // Nothing under the final name, no partial output, no temporary file.
        QCOMPARE(savedFiles(), QStringList());
    }

    // A file is named after its title, and ffmpeg names the file it cannot read: a title that
    // reads as a full disk is no full disk. The download fails with ffmpeg's own reason.
    void titleReadingAsAFullDiskIsNoFullDisk() {
        EngineFixture f;
        f.server.routeResponse("GET", "/media/garbage.mp4", TestHttpResponse::text(kNotMedia));
        const DownloadHistoryModel started =
            f.start(f.server.url("/media/garbage.mp4"), "720p", "No space left on device", 2);
        QVERIFY(QFileInfo(started.savePath).fileName().startsWith("No space left on device"));
        QVERIFY(f.waitForEnd(started.id));

        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        const QString message = f.eventsOf(started.id).last().errorMessage.value_or("-");
        QVERIFY2(message.startsWith("Exception: Conversion failed: ") &&
                     message.contains(started.savePath + ".temp: Invalid data found when processing input"),
                 qPrintable(message));
        QCOMPARE(savedFiles(), QStringList());
    }

    // What only a reader of the streams can tell: the output is there and not empty, yet has no
    // duration. A stub ffprobe says so of the staged output (the input is read for real).
    void outputWithoutDurationFailsTheDownload() {
        EngineFixture f;
        QTemporaryDir media;
        const QString url = serveClip(f, media.path(), "clip.mp4");
        StubFfmpeg ffmpeg(QString::fromLatin1(kLastArgument) + "printf 'ftyp' > \"$last\"\nexit 0\n",
                          QString::fromLatin1(kLastArgument) +
                              "case \"$last\" in *partial*) echo '{\"format\":{\"format_name\":\"mov\"},"
                              "\"streams\":[{\"index\":0,\"codec_type\":\"video\",\"codec_name\":\"h264\"},"
                              "{\"index\":1,\"codec_type\":\"audio\",\"codec_name\":\"aac\"}]}';;\n"
                              "*) exec /usr/bin/ffprobe \"$@\";;\nesac\n");

        const DownloadHistoryModel started = f.start(url, "720p", "Clip", 2);
        QVERIFY(f.waitForEnd(started.id));

        const DownloadProgress last = f.eventsOf(started.id).last();
        QVERIFY2(last.errorMessage && last.errorMessage->startsWith(
                                          "Exception: Conversion failed: the output has no duration"),
                 qPrintable(last.errorMessage.value_or("-")));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        QCOMPARE(savedFiles(), QStringList());
    }

    // The disk fills up while the transfer writes the temporary file (a real ENOSPC from
    // /dev/full): the download fails saying so, and nothing stays behind.
    void fullDiskDuringTheTransferFailsPlainly() {
        EngineFixture f;
        f.server.routeResponse("GET", "/media/big.bin", TestHttpResponse::text(QByteArray(300'000, 'x')));
        const QDateTime fixed = QDateTime::fromMSecsSinceEpoch(1765760000123);
        Clock::setOverride([fixed] { return fixed; });
        const QString savePath =
            AppPaths::documentsDir() + u'/' +
            generateDownloadFileName(QStringLiteral("Big"), QStringLiteral("Best Quality"),
                                     fixed.toMSecsSinceEpoch());
        QDir().mkpath(AppPaths::documentsDir());
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), savePath + ".temp"));

        const DownloadHistoryModel started = f.start(f.server.url("/media/big.bin"), "Best Quality", "Big");
        Clock::setOverride({});
        QCOMPARE(started.savePath, savePath);
        QVERIFY(f.waitForEnd(started.id));

        const DownloadProgress last = f.eventsOf(started.id).last();
        QVERIFY2(last.errorMessage && last.errorMessage->endsWith("No space left on device"),
                 qPrintable(last.errorMessage.value_or("-")));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        QCOMPARE(savedFiles(), QStringList());
    }

    // The output is written beside the save path and only a checked one is moved onto it.
    void goodOutputIsCheckedAndRenamedIntoPlace() {
        EngineFixture f;
        QTemporaryDir media;
        const QString url = serveClip(f, media.path(), "clip.mp4");
        LogCapture log;
        const DownloadHistoryModel started = f.start(url, "MP3 128kbps", "Song", 2);
        QVERIFY(f.waitForEnd(started.id));

        QCOMPARE(f.eventTrail(started.id).last(), "100:done");
        QVERIFY(log.contains("ffmpeg command: -i " + started.savePath +
                             ".temp -vn -acodec libmp3lame -b:a 128k -y " +
                             FFmpegStagedOutput::stagingPathFor(started.savePath)));
        QCOMPARE(savedFiles(), QStringList{QFileInfo(started.savePath).fileName()});
        QCOMPARE(f.record(started.id)->fileSize, QFileInfo(started.savePath).size());
    }

    // A full disk that also holds the database: the status write fails, yet the temporary and
    // partial files go, the failure reaches the event stream, the reads show it, and the store
    // takes it with the next change.
    void failureReachesTheStreamWhenTheStoreRefusesIt() {
        EngineFixture f;
        auto full = std::make_shared<FullDiskRepository>(f.repository);
        auto retrying = std::make_shared<RetryingHistoryRepository>(full);
        DownloadHistoryRepository::setInstance(retrying);
        QTemporaryDir media;
        const QString url = serveClip(f, media.path(), "clip.mp4");
        StubFfmpeg ffmpeg(QString::fromLatin1(kLastArgument) +
                          "[ -f \"$last\" ] || true\nprintf 'x' > \"$last\"\nexit 1\n");

        const DownloadHistoryModel started = f.start(url, "720p", "Clip", 2);
        full->full = true;
        QVERIFY(f.waitForEnd(started.id));

        const DownloadProgress last = f.eventsOf(started.id).last();
        QVERIFY(last.errorMessage.has_value());
        QCOMPARE(savedFiles(), QStringList());
        // Not stored, but every reader sees the failure.
        QCOMPARE(f.record(started.id)->status, DownloadStatus::downloading);
        QCOMPARE(awaitTask(retrying->getById(started.id))->status, DownloadStatus::failed);
        QCOMPARE(awaitTask(retrying->getAll()).first().status, DownloadStatus::failed);
        QCOMPARE(retrying->unsavedIds(), QList<QString>{started.id});

        // Space again: the next change stores it as well.
        full->full = false;
        DownloadHistoryChanges other;
        other.progress = 0;
        awaitTask(retrying->updateFields(QStringLiteral("no-such-id"), other));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        QVERIFY(retrying->unsavedIds().isEmpty());
        DownloadHistoryRepository::setInstance(f.repository);
    }

    // Retry on a card whose status cannot be stored still runs the download: no Retry that does
    // nothing, no card left claiming to download with nothing behind it.
    void retryRunsWhenTheStoreRefusesTheStatus() {
        EngineFixture f;
        auto full = std::make_shared<FullDiskRepository>(f.repository);
        auto retrying = std::make_shared<RetryingHistoryRepository>(full);
        DownloadHistoryRepository::setInstance(retrying);
        QTemporaryDir media;
        f.server.routeResponse(
            "GET", "/media/a.bin",
            TestHttpResponse::text(MediaFixtures::videoOfSize(media.filePath("a.mp4"), 0)));
        f.server.routeResponse("GET", "/media/missing.bin", TestHttpResponse::text("gone", 404));
        const DownloadHistoryModel started = f.start(f.server.url("/media/missing.bin"), "Best Quality", "A");
        QVERIFY(f.waitForEnd(started.id));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        // The link works again, but the disk that holds the database is full.
        DownloadHistoryChanges relink;
        relink.url = f.server.url("/media/a.bin");
        awaitTask(f.repository->updateFields(started.id, relink));
        full->full = true;

        awaitTask(f.engine->resumeDownload(started.id));
        QVERIFY(f.waitForEnd(started.id));

        QCOMPARE(f.eventTrail(started.id).last(), "100:done");
        QVERIFY(QFile::exists(started.savePath));
        QCOMPARE(awaitTask(retrying->getById(started.id))->status, DownloadStatus::completed);
        full->full = false;
        QVERIFY(awaitTask(retrying->flush()));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::completed);
        DownloadHistoryRepository::setInstance(f.repository);
    }

    // A good file whose completion cannot be stored is still reported complete and kept.
    void completionIsReportedWhenTheStoreRefusesIt() {
        EngineFixture f;
        auto full = std::make_shared<FullDiskRepository>(f.repository);
        auto retrying = std::make_shared<RetryingHistoryRepository>(full);
        DownloadHistoryRepository::setInstance(retrying);
        QTemporaryDir media;
        const QByteArray body = MediaFixtures::videoOfSize(media.filePath("a.mp4"), 0);
        f.server.routeResponse("GET", "/media/a.bin", TestHttpResponse::text(body));

        const DownloadHistoryModel started = f.start(f.server.url("/media/a.bin"), "Best Quality", "A");
        full->full = true;
        QVERIFY(f.waitForEnd(started.id));

        QCOMPARE(f.eventTrail(started.id).last(), "100:done");
        QVERIFY(QFile::exists(started.savePath));
        const DownloadHistoryModel shown = *awaitTask(retrying->getById(started.id));
        QCOMPARE(shown.status, DownloadStatus::completed);
        QCOMPARE(shown.fileSize, body.size());
        full->full = false;
        QVERIFY(awaitTask(retrying->flush()));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::completed);
        QCOMPARE(f.record(started.id)->fileSize, body.size());
        DownloadHistoryRepository::setInstance(f.repository);
    }
};

QTEST_GUILESS_MAIN(DownloadLossesTest)
#include "tst_download_losses.moc"
