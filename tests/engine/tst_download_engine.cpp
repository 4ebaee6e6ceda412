/*
 * Drives the download engine end to end through EngineFixture: each case routes responses on the
 * fixture's local server, starts a download, waits for it to end, then checks the delivered event
 * trail, the repository writes recorded in call order, the stored record, the saved file, the
 * notifications and the log. Each case builds its own fixture, so home, database, server and
 * events are never shared between cases. The helpers in the anonymous namespace only build bodies
 * and responses and read files back.
 */
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "engine_fixture.h"
#include "infrastructure/service/notification_service.h"
#include "infrastructure/service/youtube_source_session.h"
#include "platform/paths/app_paths.h"
#include "support/await_task.h"
#include "support/media_fixtures.h"

namespace {
// Used only for the stalled bodies of cases that cancel or delete, so these bytes are never saved.
QByteArray randomBytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed gives the same bytes on every run and every call.
    QRandomGenerator generator(7);
    for (char& c : bytes) {
        // bounded(256) yields 0 to 255, so every byte value can occur.
        c = static_cast<char>(generator.bounded(256));
    }
    return bytes;
}

// Whole media of (at least) `size` bytes: a direct download saves only what reads as media.
QByteArray mediaBytes(qint64 size) {
    // The static folder lives until the process exits, and the counter gives each call its own
    // file (1.mp4, 2.mp4, …), so no call overwrites media an earlier call returned.
    static QTemporaryDir dir;
    static int made = 0;
    return MediaFixtures::videoOfSize(dir.filePath(QString::number(++made) + ".mp4"), size);
}

// Files left in the documents folder.
QStringList savedFiles() {
    // Without QDir::Hidden, hidden files are left out, unlike savedDownloads; a leftover
    // "<savePath>.temp" is not hidden and would still be listed.
    return QDir(AppPaths::documentsDir()).entryList(QDir::Files);
}

// An unreadable or missing file gives an empty array, so it never equals a non-empty body.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Paced delivery, e.g. the 6,422,528-byte body of 49 × 128 KiB at 2,000,000 bytes a second takes
// about 3.2 s.
TestHttpResponse throttled(const QByteArray& body, qint64 bytesPerSecond) {
    TestHttpResponse response;
    response.body = body;
    response.bytesPerSecond = bytesPerSecond;
    return response;
}
}  // namespace

class DownloadEngineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void knownSizeDirectBestQuality() {
        EngineFixture f;
        // The client reports every 64 KiB or more: at 128 KiB a percent and 20 kB a throttle tick,
        // most percents are seen, but a reader thread held off the CPU takes several ticks at once
        // and skips some. Every percent seen is stored and notified on the multiples of 5.
        const QByteArray body = mediaBytes(49 * 128 * 1024);
        f.server.routeResponse("GET", "/media/clip.mp4", throttled(body, 2'000'000));
        LogCapture log;

        // start returns once the start has answered, so the record already reads downloading and
        // the save path already carries the default title "Clip".
        const DownloadHistoryModel started = f.start(f.server.url("/media/clip.mp4"), "Best Quality");
        QCOMPARE(started.status, DownloadStatus::downloading);
        QCOMPARE(started.url, f.server.url("/media/clip.mp4"));
        QVERIFY(started.savePath.startsWith(AppPaths::documentsDir() + "/Clip_"));
        QVERIFY(started.savePath.endsWith(".mp4"));
        QVERIFY(f.waitForEnd(started.id));

        const QStringList trail = f.eventTrail(started.id);
        QCOMPARE(trail.first(), QStringLiteral("1:Connecting..."));
        // The transfer spans 1 to 50 percent: 49 steps of 128 KiB added to the connecting 1 end at
        // 50, and processing then fills the rest.
        QCOMPARE(trail.mid(trail.size() - 3),
                 (QStringList{"50:Downloading...", "50:Processing...", "100:done"}));
        QList<int> seen;
        // mid(1, size - 3) takes indices 1 through size - 3, so the closing "50:Downloading..." is
        // checked too.
        for (const QString& step : trail.mid(1, trail.size() - 3)) {
            QVERIFY2(step.endsWith(QStringLiteral(":Downloading...")), qPrintable(step));
            const int percent = step.section(QLatin1Char(':'), 0, 0).toInt();
            // Strictly rising, the first above the connecting 1, so a repeated percent fails as
            // well.
            QVERIFY2(percent > (seen.isEmpty() ? 1 : seen.last()), qPrintable(trail.join(QLatin1Char(' '))));
            seen << percent;
        }
        // More than ten distinct percents must arrive, so a run that reported only a few steps
        // fails.
        QVERIFY(seen.size() > 10);
        QList<qint64> writes;
        QStringList notes{"Clip | Downloading... 0%", "Clip | Downloading... 1%"};
        // Only the seen multiples of 5 are stored and notified; seen 2, 3, …, 50 gives writes 5,
        // 10, …, 50.
        for (int p : seen) {
            if (p % 5 == 0) {
                writes << p;
                notes << "Clip | Downloading... " + QString::number(p) + "%";
            }
        }
        // The completion writes 100, and the notes end with the processing note and the completion
        // note.
        writes << 100;
        notes << "Processing... | Downloading... 50%"
              << "✅ Clip | Download complete. Tap to open.";
        QCOMPARE(f.repository->progressWrites, writes);
        QCOMPARE(f.repository->writes.first(), QStringLiteral("insert"));
        // update() is never called: after the insert, every change goes through the narrow writes.
        QVERIFY(!f.repository->writes.contains("update"));

        const auto stored = f.record(started.id);
        QVERIFY(stored);
        QCOMPARE(stored->status, DownloadStatus::completed);
        QCOMPARE(stored->progress, 100);
        QCOMPARE(stored->fileSize, qint64(body.size()));
        QCOMPARE(fileBytes(started.savePath), body);
        // Exactly one file is left, so no temporary file remains beside the download.
        QCOMPARE(savedFiles(), QStringList{QFileInfo(started.savePath).fileName()});

        QCOMPARE(f.notificationTrail(), notes);
        QCOMPARE(f.notifications->shown.last().payload, started.savePath);
        // Every notification of a download uses the one id derived from the download's id.
        const int id = NotificationService::notificationIdFor(started.id);
        for (const auto& shown : f.notifications->shown) {
            QCOMPARE(shown.id, id);
        }
        QVERIFY(log.contains("📥 [Download] ========== START =========="));
        QVERIFY(log.contains("📥 [Download] Download started with id: " + started.id));
        QVERIFY(log.contains("✅ Download completed: " + started.savePath));
        // No ffmpeg command line is logged, though a processing event was delivered.
        QVERIFY(!log.contains("ffmpeg command: "));
    }

    void chunkedWithoutLengthReportsUnknownProgress() {
        EngineFixture f;
        TestHttpResponse response = throttled(mediaBytes(600'000), 2'000'000);
        // Chunked transfer sends no length, so no percent can be computed.
        response.chunked = true;
        f.server.routeResponse("GET", "/media/live.mp4", response);

        const DownloadHistoryModel started = f.start(f.server.url("/media/live.mp4"), "Original", "Live");
        QVERIFY(f.waitForEnd(started.id));

        const QStringList trail = f.eventTrail(started.id);
        QCOMPARE(trail.first(), "1:Connecting...");
        QCOMPARE(trail.mid(trail.size() - 2), (QStringList{"50:Processing...", "100:done"}));
        // Indices 1 through size - 3: everything between connecting and processing.
        const QStringList transfer = trail.mid(1, trail.size() - 3);
        QVERIFY(transfer.size() > 1);
        QCOMPARE(transfer, QStringList(transfer.size(), "-1:Downloading..."));
        // The -1 figures are never stored; only the final 100 is.
        QCOMPARE(f.repository->progressWrites, QList<qint64>{100});
        QCOMPARE(f.notificationTrail().mid(0, 3),
                 (QStringList{"Live | Downloading... 0%", "Live | Downloading... 1%",
                              "Processing... | Downloading... 50%"}));
        // The size comes from the 600,000 bytes actually received.
        QCOMPARE(f.record(started.id)->fileSize, 600'000);
    }

    void serverErrorFailsTheDownload() {
        EngineFixture f;
        f.server.routeResponse("GET", "/media/broken.mp4", TestHttpResponse::text("boom", 500));
        LogCapture log;

        const DownloadHistoryModel started = f.start(f.server.url("/media/broken.mp4"), "720p", "Broken");
        QVERIFY(f.waitForEnd(started.id));

        const auto events = f.eventsOf(started.id);
        // Exactly two events: the failure follows connecting with no transfer event in between.
        QCOMPARE(f.eventTrail(started.id), (QStringList{"1:Connecting...", "0:error"}));
        const QString message = *events.last().errorMessage;
        QVERIFY(!message.isEmpty());
        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        QCOMPARE(f.record(started.id)->progress, 0);
        QCOMPARE(f.notifications->shown.last().title, "❌ Broken");
        // The notification embeds the same message the error event carries.
        QCOMPARE(f.notifications->shown.last().body, "Download failed: " + message);
        QVERIFY(savedFiles().isEmpty());
        // The log names the status and echoes the response body.
        QVERIFY(log.contains("❌ [_downloadFile] Failure reason: HTTP 500"));
        QVERIFY(log.contains("❌ [_downloadFile] Response status: 500"));
        QVERIFY(log.contains("❌ [_downloadFile] Response data: boom"));
    }

    void unsupportedSchemesAreNeverRead_data() {
        QTest::addColumn<QString>("url");
        // A file URL and a schemeless path are both refused, playlist suffix or not.
        QTest::newRow("file") << "file:///etc/hostname";
        QTest::newRow("file playlist") << "file:///etc/x.m3u8";
        QTest::newRow("no scheme playlist") << "/etc/x.m3u8";
    }
    void unsupportedSchemesAreNeverRead() {
        QFETCH(QString, url);
        EngineFixture f;
        LogCapture log;
        const DownloadHistoryModel started = f.start(url, "Best Quality");
        QVERIFY(f.waitForEnd(started.id));
        // Failure before any transfer: progress 0, no ffmpeg command logged and nothing saved.
        QCOMPARE(f.eventsOf(started.id).last().progress, 0);
        QVERIFY(f.eventsOf(started.id).last().errorMessage->contains("Only http and https"));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        QVERIFY(!log.contains("ffmpeg command: "));
        QVERIFY(savedFiles().isEmpty());
    }

    // Every download has its own token: cancelling an older one stops that one only.
    void cancelDuringStall() {
        EngineFixture f;
        // The server sends 300,000 of the 1,000,000 bytes and then holds the connection open.
        f.server.routeResponse("GET", "/media/stall.mp4", stalled(randomBytes(1'000'000), 300'000));
        LogCapture log;

        const DownloadHistoryModel first = f.start(f.server.url("/media/stall.mp4"), "Best Quality", "First");
        const DownloadHistoryModel second =
            f.start(f.server.url("/media/stall.mp4"), "Best Quality", "Second");
        // Both must have events beyond connecting, so both are mid-transfer when the cancel
        // arrives.
        QTRY_VERIFY_WITH_TIMEOUT(f.eventsOf(first.id).size() > 1 && f.eventsOf(second.id).size() > 1, 20000);

        awaitTask(f.engine->cancelDownload(first.id));
        // The canceled status is read before the end is awaited, so it is written when
        // cancelDownload's task completes.
        QCOMPARE(f.record(first.id)->status, DownloadStatus::canceled);
        QVERIFY(f.waitForEnd(first.id));
        const int eventCount = f.eventsOf(first.id).size();
        // After 100 ms no further event has arrived for the canceled download.
        QTest::qWait(100);
        QCOMPARE(f.eventsOf(first.id).size(), eventCount);
        // A canceled download ends neither completed nor with an error message.
        QVERIFY(!f.eventsOf(first.id).last().isCompleted);
        QVERIFY(!f.eventsOf(first.id).last().errorMessage);
        QVERIFY(!QFile::exists(first.savePath + ".temp"));
        QVERIFY(log.contains("⏸️ [_downloadFile] Download canceled: " + first.id));
        // The engine's last event for the id matches the last one delivered.
        QCOMPARE(f.engine->lastEvent(first.id), f.eventsOf(first.id).last());

        // The second one still runs; deleting it stops it and removes its record and files.
        QCOMPARE(f.record(second.id)->status, DownloadStatus::downloading);
        QVERIFY(f.engine->runningDownloadIds().contains(second.id));
        // Deleting a running download stops it, removes its record and leaves no file.
        awaitTask(f.engine->deleteDownload(second.id));
        QVERIFY(f.waitForEnd(second.id));
        QVERIFY(!f.record(second.id));
        QVERIFY(savedFiles().isEmpty());
    }

    void cancelAfterTheEndChangesNothing() {
        EngineFixture f;
        // An unthrottled body, so the download ends quickly.
        f.server.routeResponse("GET", "/media/a.mp4", TestHttpResponse::text(mediaBytes(0)));
        const DownloadHistoryModel started = f.start(f.server.url("/media/a.mp4"), "Best Quality");
        QVERIFY(f.waitForEnd(started.id));
        // Canceling after completion leaves the completed status in place.
        awaitTask(f.engine->cancelDownload(started.id));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::completed);
    }

    void tiktokProxyStreamIsPostedAndSavedDirectly() {
        EngineFixture f;
        const QByteArray body = mediaBytes(20'000);
        f.server.routeResponse("POST", "/api/tiktok/stream", throttled(body, 400'000));
        LogCapture log;

        const DownloadHistoryModel started =
            f.start("https://cdn.example/t.mp4", "Best Quality", "Tok", 0, QStringLiteral("tiktok"));
        // The stored URL is prefixed with "tiktok|", so the proxy choice is kept in the record.
        QCOMPARE(started.url, "tiktok|https://cdn.example/t.mp4");
        QVERIFY(f.waitForEnd(started.id));

        const auto requests = f.server.requests();
        // One request only, to the local server; the cdn.example address is sent only in the JSON
        // body.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, "POST");
        QCOMPARE(requests[0].header("content-type"), "application/json");
        QCOMPARE(requests[0].header("accept"), "*/*");
        // No signature header is sent.
        QVERIFY(requests[0].header("x-request-signature").isEmpty());
        QCOMPARE(QJsonDocument::fromJson(requests[0].body).object(),
                 (QJsonObject{{"url", "https://cdn.example/t.mp4"}}));
        // Saved directly: no processing step.
        QVERIFY(!f.eventTrail(started.id).contains("50:Processing..."));
        QCOMPARE(f.eventTrail(started.id).last(), "100:done");
        QCOMPARE(fileBytes(started.savePath), body);
        QVERIFY(log.contains("🔍 [Download Debug] isProxy: true"));
        QVERIFY(log.contains("🔍 [Download Debug] downloadUrl: " + f.server.url("/api/tiktok/stream")));
    }

    void youtubeSwitchesToTheProxyOnce() {
        EngineFixture f;
        const QByteArray body = mediaBytes(10'000);
        f.server.routeResponse("GET", "/yt/direct.mp4", TestHttpResponse::text("forbidden", 403));
        f.server.routeResponse("GET", "/yt/proxy.mp4", TestHttpResponse::text(body));
        // The session is built over the direct path, which answers 403, and the proxy path, which
        // serves the body.
        auto session = YoutubeSourceSession::maybeCreate(f.server.url("/yt/direct.mp4"), "data:1",
                                                         f.server.url("/yt/proxy.mp4"), std::nullopt);
        LogCapture log;

        const DownloadHistoryModel started =
            f.start(session->activeUrl(), "Best Quality", "Yt", 0, std::nullopt, session);
        QCOMPARE(started.url, session->toStoredUrl());
        QVERIFY(f.waitForEnd(started.id));

        // The 403 switches the source once: connecting, the switch notice, then connecting again.
        QCOMPARE(f.eventTrail(started.id).mid(0, 3),
                 (QStringList{"1:Connecting...", "1:Switching to backup stream...", "1:Connecting..."}));
        QCOMPARE(f.eventTrail(started.id).last(), "100:done");
        QCOMPARE(f.server.requestCount("/yt/direct.mp4"), 1);
        QCOMPARE(f.server.requestCount("/yt/proxy.mp4"), 1);
        // Exactly one fallback line is logged on stdout.
        QCOMPARE(log.lines(LogChannel::Stdout).filter("][fallback]").size(), 1);
        QVERIFY(log.contains("[YouTube][download][success] label=" + started.id));
        // The engine's switch lives in the record, not in the sheet's session.
        QCOMPARE(session->sourceType(), YoutubeSourceType::direct);
        const auto stored = YoutubeSourceSession::tryParseStoredUrl(f.record(started.id)->url);
        QVERIFY(stored);
        QCOMPARE(stored->sourceType, YoutubeSourceType::proxy);
        QVERIFY(stored->fallbackUsed);
        QCOMPARE(fileBytes(started.savePath), body);

        // A retry starts on the proxy and cannot switch again.
        f.server.routeResponse("GET", "/yt/proxy.mp4", TestHttpResponse::text("gone", 500));
        f.events.clear();
        log.clear();
        awaitTask(f.engine->resumeDownload(started.id));
        QVERIFY(f.waitForEnd(started.id));
        // The retry goes straight to the proxy: the direct count stays 1, the proxy count becomes
        // 2, and the skipped fallback is logged once.
        QCOMPARE(f.eventTrail(started.id), (QStringList{"1:Connecting...", "0:error"}));
        QCOMPARE(f.server.requestCount("/yt/direct.mp4"), 1);
        QCOMPARE(f.server.requestCount("/yt/proxy.mp4"), 2);
        QCOMPARE(log.lines(LogChannel::Stdout).filter("][fallback_skipped]").size(), 1);
        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);
        // The failed retry leaves no temporary file.
        QVERIFY(!QFile::exists(started.savePath + ".temp"));
    }

    void folderMoveDuringDownloadSurvives() {
        EngineFixture f;
        f.server.routeResponse("GET", "/media/slow.mp4", throttled(mediaBytes(500'000), 1'000'000));
        const DownloadHistoryModel started = f.start(f.server.url("/media/slow.mp4"), "Best Quality");
        DownloadHistoryChanges move;
        move.folderId = std::optional<QString>(QStringLiteral("folder-1"));
        // Written through the recording repository while the transfer runs.
        awaitTask(f.repository->updateFields(started.id, move));
        QVERIFY(f.waitForEnd(started.id));
        const auto stored = f.record(started.id);
        QCOMPARE(stored->status, DownloadStatus::completed);
        // The completion keeps the moved folder, so the engine's writes leave that column alone.
        QCOMPARE(stored->folderId, std::optional<QString>(QStringLiteral("folder-1")));
        QCOMPARE(stored->fileSize, 500'000);
    }

    void retryWhileRunningIsIgnored() {
        EngineFixture f;
        f.server.routeResponse("GET", "/media/stall.mp4", stalled(randomBytes(1'000'000), 300'000));
        const DownloadHistoryModel started = f.start(f.server.url("/media/stall.mp4"), "Best Quality");
        QTRY_VERIFY_WITH_TIMEOUT(f.eventsOf(started.id).size() > 1, 20000);
        // A resume of a running download starts nothing: still one connecting event and one
        // request.
        awaitTask(f.engine->resumeDownload(started.id));
        QTest::qWait(50);
        QCOMPARE(f.eventTrail(started.id).count("1:Connecting..."), 1);
        QCOMPARE(f.server.requestCount("/media/stall.mp4"), 1);
        // The stall only ends once canceled, so waitForEnd can return.
        awaitTask(f.engine->cancelDownload(started.id));
        QVERIFY(f.waitForEnd(started.id));
    }

    // A retry starts from nothing: its record and its notification begin at 0 % and only rise,
    // never showing the figure the failed run had reached.
    void aRetryStartsFromNothing() {
        EngineFixture f;
        const QByteArray body = mediaBytes(49 * 128 * 1024);
        TestHttpResponse broken = throttled(body, 4'000'000);
        // The connection closes after 3,853,516 of 6,422,528 bytes, about 29 of the 49 steps of
        // 128 KiB.
        broken.closeAfterBytes = body.size() * 6 / 10;
        f.server.routeResponse("GET", "/media/broken.mp4", broken);
        const DownloadHistoryModel started = f.start(f.server.url("/media/broken.mp4"), "Best Quality");
        QVERIFY(f.waitForEnd(started.id));
        const auto failed = f.record(started.id);
        QCOMPARE(failed->status, DownloadStatus::failed);
        // The failed record keeps the figure it reached, well above 5 after the cut at 60 %.
        QVERIFY2(failed->progress > 5, qPrintable(QString::number(failed->progress)));

        f.server.routeResponse("GET", "/media/broken.mp4", throttled(body, 4'000'000));
        // Earlier writes and notifications are cleared, so only the retry's are compared.
        f.repository->progressWrites.clear();
        f.notifications->shown.clear();
        awaitTask(f.engine->resumeDownload(started.id));
        // Read as soon as resumeDownload has answered, before any transfer.
        const auto retried = f.record(started.id);
        QCOMPARE(retried->status, DownloadStatus::downloading);
        QVERIFY(f.waitForEnd(started.id));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::completed);

        // The record's figure at the retry's start followed by every later write must never fall,
        // start at 0 and end at 100.
        QList<qint64> stored{retried->progress};
        stored << f.repository->progressWrites;
        QStringList described;
        for (qint64 percent : stored) {
            described << QString::number(percent);
        }
        QVERIFY2(std::is_sorted(stored.begin(), stored.end()), qPrintable(described.join(' ')));
        QCOMPARE(retried->progress, 0);
        QCOMPARE(stored.last(), 100);
        const QStringList notes = f.notificationTrail();
        // The retry's notifications open at 0 %, not at the failed run's figure.
        QCOMPARE(notes.first(), QStringLiteral("Clip | Downloading... 0%"));
    }

    void retryOfAFailedDownloadRefetchesEverything() {
        EngineFixture f;
        f.server.routeResponse("GET", "/media/flaky.mp4", TestHttpResponse::text("no", 503));
        const DownloadHistoryModel started = f.start(f.server.url("/media/flaky.mp4"), "Best Quality");
        QVERIFY(f.waitForEnd(started.id));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::failed);

        const QByteArray body = mediaBytes(5'000);
        f.server.routeResponse("GET", "/media/flaky.mp4", TestHttpResponse::text(body));
        f.events.clear();
        awaitTask(f.engine->resumeDownload(started.id));
        QCOMPARE(f.record(started.id)->status, DownloadStatus::downloading);
        QVERIFY(f.waitForEnd(started.id));
        QCOMPARE(f.eventTrail(started.id).first(), "1:Connecting...");
        QCOMPARE(f.eventTrail(started.id).last(), "100:done");
        QCOMPARE(fileBytes(started.savePath), body);
        // The retry reuses the record, so its creation time is unchanged.
        QCOMPARE(f.record(started.id)->createdAt, started.createdAt);

        // A missing record does nothing.
        awaitTask(f.engine->resumeDownload("42"));
        awaitTask(f.engine->deleteDownload("42"));
        // Deleting a completed download removes its record and the saved file.
        awaitTask(f.engine->deleteDownload(started.id));
        QVERIFY(!f.record(started.id));
        QVERIFY(!QFile::exists(started.savePath));
    }
};

// Runs the cases without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this file.
QTEST_GUILESS_MAIN(DownloadEngineTest)
#include "tst_download_engine.moc"
