/*
 * Sets up the download engine tests. RecordingHistoryRepository wraps the SQLite history store and
 * logs each write as a short string before forwarding it. EngineFixture points the API base at a
 * local test server, opens a database under the test environment and installs the recording
 * repository and fake notifications as shared instances. It creates the engine and collects every
 * progress event. The destructor stops leftover downloads, clears the instances and closes the
 * database. The free helpers build stalled responses, list saved files, wrap ffmpeg to count its
 * runs and read a file's lines.
 */
#include "engine_fixture.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include "infrastructure/database/sqlite_download_history_repository.h"
#include "infrastructure/env/app_config.h"
#include "infrastructure/service/notification_service.h"
#include "platform/paths/app_paths.h"
#include "support/await_task.h"

QCoro::Task<> RecordingHistoryRepository::insert(DownloadHistoryModel record) {
    // The write is logged before forwarding, and the inner repository's own task is returned to
    // the caller.
    writes << QStringLiteral("insert");
    return m_inner->insert(std::move(record));
}

QCoro::Task<> RecordingHistoryRepository::update(DownloadHistoryModel record) {
    writes << QStringLiteral("update");
    return m_inner->update(std::move(record));
}

// One entry per field present, always in the order status, progress, size, url, folder; a change
// of status and progress 50 logs the status first, then "progress=50".
QCoro::Task<> RecordingHistoryRepository::updateFields(QString id, DownloadHistoryChanges changes) {
    if (changes.status) {
        writes << QStringLiteral("status=") + downloadStatusName(*changes.status);
    }
    if (changes.progress) {
        writes << QStringLiteral("progress=") + QString::number(*changes.progress);
        // Progress values are also kept as numbers, so tests can compare them without parsing
        // strings.
        progressWrites << *changes.progress;
    }
    if (changes.fileSize) {
        writes << QStringLiteral("size=") + QString::number(*changes.fileSize);
    }
    if (changes.url) {
        writes << QStringLiteral("url");
    }
    if (changes.folderId) {
        writes << QStringLiteral("folder");
    }
    return m_inner->updateFields(std::move(id), std::move(changes));
}

EngineFixture::EngineFixture() {
    Logger::setConsoleEnabled(false);
    // The server must be listening before its URL is taken as the API base.
    server.listen();
    AppConfig::setBaseUrl(server.url(QStringLiteral("/api/")));
    database.setDatabasePath(environment.root() + QStringLiteral("/vanekit.db"));
    repository = std::make_shared<RecordingHistoryRepository>(
        std::make_shared<SqliteDownloadHistoryRepository>(database));
    DownloadHistoryRepository::setInstance(repository);
    notifications = std::make_shared<FakeLocalNotifications>();
    NotificationService::setInstance(std::make_shared<NotificationService>(notifications));
    engine = std::make_shared<FfmpegDownloadEngine>();
    // Events from every download land in one list; eventsOf filters it by id.
    m_subscription =
        engine->progressStream().listen(this, [this](const DownloadProgress& event) { events << event; });
}

EngineFixture::~EngineFixture() {
    // Cancelled first, so events caused by teardown are not recorded.
    m_subscription.cancel();
    // A test that stopped early may leave transfers running: stop them before the engine goes.
    for (const QString& id : engine->runningDownloadIds()) {
        awaitTask(engine->deleteDownload(id));
    }
    for (const QString& id : engine->runningDownloadIds()) {
        waitForEnd(id, 30000);
    }
    DownloadHistoryRepository::setInstance(nullptr);
    NotificationService::setInstance(nullptr);
    // The database is closed only after the engine has stopped all its transfers.
    database.closeBlocking();
    AppConfig::reset();
    Logger::setConsoleEnabled(true);
}

DownloadHistoryModel EngineFixture::start(const QString& url, const QString& format, const QString& title,
                                          qint64 duration, std::optional<QString> proxyType,
                                          std::shared_ptr<YoutubeSourceSession> session) {
    DownloadStartRequest request;
    request.title = title;
    request.url = url;
    request.format = format;
    request.duration = duration;
    request.proxyType = std::move(proxyType);
    request.youtubeSession = std::move(session);
    return awaitTask(engine->startDownload(request));
}

bool EngineFixture::waitForEnd(const QString& id, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // Polls every 5 ms until the download leaves the running set or the deadline passes.
    while (engine->runningDownloadIds().contains(id) && !deadline.hasExpired()) {
        QTest::qWait(5);
    }
    // Queued events and writes still in flight arrive on the next turns.
    QTest::qWait(20);
    // False means the download was still running when the timeout ran out.
    return !engine->runningDownloadIds().contains(id);
}

std::optional<DownloadHistoryModel> EngineFixture::record(const QString& id) {
    return awaitTask(repository->getById(id));
}

QList<DownloadProgress> EngineFixture::eventsOf(const QString& id) const {
    QList<DownloadProgress> result;
    for (const auto& event : events) {
        if (event.downloadId == id) {
            result << event;
        }
    }
    return result;
}

QStringList EngineFixture::eventTrail(const QString& id) const {
    QStringList trail;
    for (const auto& event : eventsOf(id)) {
        if (event.isCompleted) {
            // Entries read like "100:done", "40:error" or "25:" followed by the status text, which
            // is empty when no text is set.
            trail << QString::number(event.progress) + QStringLiteral(":done");
        } else if (event.errorMessage) {
            trail << QString::number(event.progress) + QStringLiteral(":error");
        } else {
            trail << QString::number(event.progress) + QLatin1Char(':') +
                         event.statusText.value_or(QString());
        }
    }
    return trail;
}

QStringList EngineFixture::notificationTrail() const {
    QStringList trail;
    for (const auto& shown : notifications->shown) {
        trail << shown.title + QStringLiteral(" | ") + shown.body;
    }
    return trail;
}

TestHttpResponse stalled(const QByteArray& body, qint64 after) {
    TestHttpResponse response;
    response.body = body;
    response.stallAfterBytes = after;
    return response;
}

QStringList savedDownloads() {
    // Hidden files are listed too, so dot-named files in the documents folder also show up.
    return QDir(AppPaths::documentsDir()).entryList(QDir::Files | QDir::Hidden);
}

QString countedFfmpeg(const QString& runs) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    // A shell script that appends its process id to the runs file and then execs the real ffmpeg
    // with the same arguments, so each run adds exactly one line.
    return QStringLiteral("echo $$ >> '%1'\nexec '%2' \"$@\"\n").arg(runs, ffmpeg);
}

QStringList linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // An empty list when the file cannot be opened, for example when no run has written it
        // yet.
        return {};
    }
    // Skipping empty parts drops the one after the trailing newline.
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
