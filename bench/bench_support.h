#pragma once

// What several bench programs share: the headless platform they run on, readings of
// /proc/<pid>/status and /proc/loadavg, the finished download records their histories are made
// of, and the download engine's surroundings (a history, a local server, whole media to serve).
#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "features/history/presentation/cubit/history_cubit.h"
#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/download_history_model.h"
#include "infrastructure/database/sqlite_download_history_repository.h"
#include "infrastructure/env/app_config.h"
#include "infrastructure/service/ffmpeg_download_service.h"
#include "infrastructure/service/notification_service.h"
#include "infrastructure/shared/views/cubit_provider.h"
#include "l10n/locale_controller.h"
#include "platform/logging/logger.h"
#include "support/await_task.h"
#include "support/fake_local_notifications.h"
#include "support/media_fixtures.h"
#include "support/test_environment.h"
#include "support/test_http_server.h"

// The offscreen platform and the GStreamer media backend, unless the caller chose others.
inline void useHeadlessBackends() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) {
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    }
}

// A field of a /proc status file ("VmRSS:", "VmHWM:") in MB; 0 when it cannot be read.
inline double statusMb(const QString& file, const char* field) {
    QFile status(file);
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return 0;
}

// The `i`th of a history's finished downloads, made `i` ms after `base` (its id names that
// time); the caller gives it a title, a link and a file.
inline DownloadHistoryModel completedRecord(int i, const QDateTime& base) {
    DownloadHistoryModel record;
    record.id = QString::number(base.toMSecsSinceEpoch() + i);
    record.fileSize = 10'000'000 + i;
    record.duration = 60 + i % 600;
    record.progress = 100;
    record.status = DownloadStatus::completed;
    record.createdAt = base.addMSecs(i);
    record.updatedAt = base.addMSecs(i);
    return record;
}

// The `i`th record of a long history of videos: a title of some words and a link of its own.
inline DownloadHistoryModel longHistoryRecord(int i, const QDateTime& base) {
    DownloadHistoryModel record = completedRecord(i, base);
    record.title = QStringLiteral("A reasonably long video title number %1 with some words").arg(i);
    record.url = QStringLiteral("https://media.example.com/v/%1/video.mp4").arg(i);
    return record;
}

// `count` 720p videos finished from 400 days ago on, each saved as "<clips>/<id>.mp4" (the
// files themselves are the caller's).
inline QList<DownloadHistoryModel> longHistory(int count, const QString& clips) {
    QList<DownloadHistoryModel> records;
    records.reserve(count);
    const QDateTime base = QDateTime::currentDateTime().addDays(-400);
    for (int i = 0; i < count; ++i) {
        DownloadHistoryModel record = longHistoryRecord(i, base);
        record.format = QStringLiteral("720p");
        record.savePath = clips + u'/' + record.id + QStringLiteral(".mp4");
        records << record;
    }
    return records;
}

// The log kept off the console (it would mix with the figures) and the English catalogue; the
// program's arguments. Called once the application object stands.
inline QStringList quietEnglishArguments() {
    Logger::setConsoleEnabled(false);
    LocaleController::instance().setLocale(QStringLiteral("en"));
    return QCoreApplication::arguments();
}

// A shown window `width` px wide and 720 high that provides a HistoryCubit, which has read the
// history once; the History page goes into `layout`.
struct HistoryBenchWindow {
    explicit HistoryBenchWindow(int width) {
        window.resize(width, 720);
        layout->setContentsMargins(0, 0, 0, 0);
        CubitProvider::provide(&window, &cubit);
        awaitTask(cubit.loadDownloads());
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            std::fprintf(stderr, "the window was not exposed\n");
        }
    }

    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
    HistoryCubit cubit;
};

// "Load average at the end: ..." from /proc/loadavg: what else the machine did beside the run.
inline void printLoadAverage() {
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly)) {
        std::printf("Load average at the end: %s", load.readAll().constData());
    }
}

// The middle value (the mean of the two middle ones for an even count); 0 for none.
inline double medianValue(QList<double> values) {
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Whole media of `size` bytes, as a direct download must be to be saved: a second of video,
// then a "free" box (which readers step over) of noise up to the size.
inline bool makeWholeMp4(const QString& path, qint64 size) {
    const QString clipPath = path + QStringLiteral(".clip.mp4");
    if (MediaFixtures::makeVideo(clipPath, 1.0, 64, 48).isEmpty()) {
        return false;
    }
    QFile clip(clipPath);
    if (!clip.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray media = clip.readAll();
    clip.remove();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(media) != media.size()) {
        return false;
    }
    const auto boxSize = static_cast<quint32>(size - media.size());
    const char box[8] = {
        char(boxSize >> 24), char(boxSize >> 16), char(boxSize >> 8), char(boxSize), 'f', 'r', 'e', 'e'};
    if (file.write(box, sizeof box) != qint64(sizeof box)) {
        return false;
    }
    QByteArray block(1 << 20, Qt::Uninitialized);
    quint64 state = 0x9E3779B97F4A7C15ull;
    for (qint64 written = media.size() + qint64(sizeof box); written < size; written += block.size()) {
        block.resize(std::min<qint64>(1 << 20, size - written));
        for (int i = 0; i < block.size(); i += 8) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            memcpy(block.data() + i, &state, std::min<size_t>(8, size_t(block.size() - i)));
        }
        if (file.write(block) != block.size()) {
            return false;
        }
    }
    return true;
}

// A download as the benches start it: `url` in `format`, titled "bench".
inline DownloadStartRequest benchRequest(const QString& url,
                                         const QString& format = QStringLiteral("Best Quality"),
                                         qint64 duration = 0) {
    DownloadStartRequest request;
    request.title = QStringLiteral("bench");
    request.url = url;
    request.format = format;
    request.duration = duration;
    return request;
}

// Runs the event loop until `done` is set by one of its events.
inline void runUntil(const bool& done) {
    while (!done) {
        // Without a time limit: the overload with one drops WaitForMoreEvents and spins a core.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// What the download engine needs around it in a bench: a test environment, the history in a
// real database (or in `repository`), notifications faked, and a server on 127.0.0.1 on its
// own thread that the app's API base points at. `listening` is false (and said on stderr) when
// the server could not start.
struct EngineBenchWorld {
    explicit EngineBenchWorld(std::shared_ptr<DownloadHistoryRepository> repository = nullptr)
        : database(environment.root() + QStringLiteral("/vanekit.db")) {
        DownloadHistoryRepository::setInstance(
            repository ? std::move(repository) : std::make_shared<SqliteDownloadHistoryRepository>(database));
        NotificationService::setInstance(
            std::make_shared<NotificationService>(std::make_shared<FakeLocalNotifications>()));
        listening = server.listen(/*ownThread=*/true);
        if (!listening) {
            std::fprintf(stderr, "cannot listen\n");
            return;
        }
        AppConfig::setBaseUrl(server.url(QStringLiteral("/api")));
    }
    ~EngineBenchWorld() {
        DownloadHistoryRepository::setInstance(nullptr);
        NotificationService::setInstance(nullptr);
        database.closeBlocking();
    }
    EngineBenchWorld(const EngineBenchWorld&) = delete;
    EngineBenchWorld& operator=(const EngineBenchWorld&) = delete;

    TestEnvironment environment;
    DatabaseHelper database;
    TestHttpServer server;
    bool listening = false;
};
