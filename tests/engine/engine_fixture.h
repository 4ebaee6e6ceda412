#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <memory>

#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/download_history_repository.h"
#include "infrastructure/service/ffmpeg_download_engine.h"
#include "support/fake_local_notifications.h"
#include "support/log_capture.h"
#include "support/test_environment.h"
#include "support/test_http_server.h"

// The real SQLite repository, with every narrow write recorded in call order.
class RecordingHistoryRepository : public DownloadHistoryRepository {
public:
    explicit RecordingHistoryRepository(std::shared_ptr<DownloadHistoryRepository> inner)
        : m_inner(std::move(inner)) {}

    QCoro::Task<QList<DownloadHistoryModel>> getAll() override {
        ++wholeReads;
        return m_inner->getAll();
    }
    QCoro::Task<QList<DownloadHistoryModel>> getByStatus(QList<DownloadStatus> statuses) override {
        return m_inner->getByStatus(std::move(statuses));
    }
    QCoro::Task<std::optional<DownloadHistoryModel>> getById(QString id) override {
        return m_inner->getById(id);
    }
    QCoro::Task<> insert(DownloadHistoryModel record) override;
    QCoro::Task<> update(DownloadHistoryModel record) override;
    QCoro::Task<> updateFields(QString id, DownloadHistoryChanges changes) override;
    QCoro::Task<> deleteById(QString id) override { return m_inner->deleteById(id); }
    QCoro::Task<> updateFieldsOf(QList<QString> ids, DownloadHistoryChanges changes) override {
        return m_inner->updateFieldsOf(std::move(ids), std::move(changes));
    }
    QCoro::Task<QList<DownloadHistoryModel>> deleteByIds(QList<QString> ids) override {
        return m_inner->deleteByIds(std::move(ids));
    }

    // "insert", "update" (whole record), "status=<name>", "progress=<n>", "size=<n>", "url",
    // one entry per written column, in order.
    QStringList writes;
    // The stored progress values, in order.
    QList<qint64> progressWrites;
    // How often every record was read.
    int wholeReads = 0;

private:
    std::shared_ptr<DownloadHistoryRepository> m_inner;
};

// One engine over a private home, a private database, a recording notification client and
// the test server. Events of the engine are collected as they are delivered.
class EngineFixture : public QObject {
    Q_OBJECT
public:
    EngineFixture();
    ~EngineFixture() override;

    TestEnvironment environment;
    TestHttpServer server;
    DatabaseHelper database;
    std::shared_ptr<RecordingHistoryRepository> repository;
    std::shared_ptr<FakeLocalNotifications> notifications;
    std::shared_ptr<FfmpegDownloadEngine> engine;
    QList<DownloadProgress> events;

    // Starts a download and waits until the start has answered.
    DownloadHistoryModel start(const QString& url, const QString& format,
                               const QString& title = QStringLiteral("Clip"), qint64 duration = 0,
                               std::optional<QString> proxyType = std::nullopt,
                               std::shared_ptr<YoutubeSourceSession> session = {});
    // Waits until the download's procedure has ended and its events were delivered.
    bool waitForEnd(const QString& id, int timeoutMs = 60000);
    std::optional<DownloadHistoryModel> record(const QString& id);
    QList<DownloadProgress> eventsOf(const QString& id) const;
    // "progress:statusText" or "100:done" / "0:error" per event, for compact comparisons.
    QStringList eventTrail(const QString& id) const;
    // The progress percents of the notifications shown for a download ("Downloading... N%").
    QStringList notificationTrail() const;

private:
    EventStream<DownloadProgress>::Subscription m_subscription;
};

// A response that sends the first `after` bytes of `body` and then keeps the connection open
// without sending more.
TestHttpResponse stalled(const QByteArray& body, qint64 after);

// The files in the documents folder, hidden ones too: what a download left there.
QStringList savedDownloads();
// A shell body for StubFfmpeg: the real ffmpeg behind a line written to `runs` first (its
// process id), one a run.
QString countedFfmpeg(const QString& runs);
// The lines of a file such a stub wrote (none when there is no file).
QStringList linesOf(const QString& path);
