/*
 * Stores crash reports as one JSON file each and uploads them to an optional collector. A
 * process-wide TerminateTarget, guarded by a mutex, tells the std::terminate handler which folder
 * to write to. The most recently constructed client becomes its owner and publishes its folder
 * only while collection is on. Record calls write a report, prune to the newest maxReports and
 * start sendUnsentReports; the constructor also schedules a send when reports from an earlier run
 * remain. Sending posts files oldest first and deletes each one once it is accepted, and m_sending
 * keeps a single send loop running at a time.
 */
#include "platform/cloud/cloud_crash_reporting.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <atomic>
#include <exception>
#include <mutex>

#include "platform/cloud/cloud_app.h"
#include "platform/core/app_exception.h"
#include "platform/core/clock.h"
#include "platform/core/crypto.h"
#include "platform/core/task_utils.h"
#include "platform/logging/logger.h"
#include "platform/network/http_client.h"

namespace {
// Where the terminate handler writes: the folder of the newest client, while collection is on.
struct TerminateTarget {
    // Guards reportsDir and owner, which constructors, the destructor and the collection switch
    // change while the handler may read them from any thread.
    std::mutex mutex;
    QString reportsDir;
    // Tells which client may publish or clear reportsDir; it is only compared, never dereferenced.
    const void* owner = nullptr;
    // The handler that was installed before ours; onTerminate calls it after writing its report.
    std::terminate_handler previous = nullptr;
    // set_terminate runs only for the first client. Later clients only take ownership, so previous
    // is never overwritten with onTerminate itself.
    bool installed = false;
};

TerminateTarget& terminateTarget() {
    static TerminateTarget target;
    return target;
}

bool writeReport(const QString& dir, const QJsonObject& report) {
    // The file name is the report id, so names sort by creation time. QSaveFile renames its
    // temporary file only on commit, so an interrupted write leaves no partial report.
    QSaveFile file(dir + QLatin1Char('/') + report.value(QLatin1String("id")).toString() +
                   QStringLiteral(".json"));
    // Each step short-circuits. A failed open or write skips commit, and QSaveFile then discards
    // its temporary file when destroyed.
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(report).toJson()) >= 0 &&
           file.commit();
}

[[noreturn]] void onTerminate() {
    // Guards against re-entry: if writing the report itself ends in terminate, the second entry
    // goes straight to the previous handler and abort.
    static std::atomic_flag entered = ATOMIC_FLAG_INIT;
    auto& target = terminateTarget();
    std::terminate_handler previous = target.previous;
    if (!entered.test_and_set()) {
        try {
            QString dir;
            {
                // The lock is held only to copy the folder, not during the file write.
                std::lock_guard lock(target.mutex);
                dir = target.reportsDir;
            }
            // An empty folder means collection is off or the owning client is gone, so nothing is
            // written.
            if (!dir.isEmpty()) {
                QString error = QStringLiteral("terminate called without an active exception");
                // current_exception is non-null when terminate was reached through an uncaught
                // exception. Rethrowing and catching it makes it the current exception for
                // describeCurrentException.
                if (std::exception_ptr current = std::current_exception()) {
                    try {
                        std::rethrow_exception(current);
                    } catch (...) {
                        error = QStringLiteral("Uncaught exception: ") + describeCurrentException();
                    }
                }
                // The report has kind "terminate", no context and fatal set to true. It is only
                // written here; a later client's constructor sends it.
                writeReport(
                    dir, crashReportJson(QStringLiteral("terminate"), error, currentStackTrace(1), {}, true));
            }
        } catch (...) {
            // Nothing more can be done on the way out.
        }
    }
    // The previous handler may never return. If it does return, abort follows, which keeps the
    // noreturn promise.
    if (previous) {
        previous();
    }
    std::abort();
}
}  // namespace

QJsonObject crashReportJson(const QString& kind, const QString& error, const QString& stack,
                            const QString& context, bool fatal) {
    // One UTC timestamp feeds both the id and the time field, so the two always agree.
    const QDateTime now = Clock::now().toUTC();
    QJsonObject report;
    // The id is the UTC time as yyyyMMdd-HHmmsszzz, a hyphen and the first 8 characters of a
    // random UUID. Two reports written in the same millisecond still get different file names
    // unless those 8 characters also match.
    report.insert(QLatin1String("id"), now.toString(QStringLiteral("yyyyMMdd-HHmmsszzz")) + QLatin1Char('-') +
                                           Crypto::uuidV4().left(8));
    report.insert(QLatin1String("time"), now.toString(Qt::ISODateWithMs));
    report.insert(QLatin1String("kind"), kind);
    report.insert(QLatin1String("fatal"), fatal);
    report.insert(QLatin1String("error"), error);
    report.insert(QLatin1String("stack"), stack);
    // recordError and the terminate handler pass no context, so their reports leave this field
    // out.
    if (!context.isEmpty()) {
        report.insert(QLatin1String("context"), context);
    }
    // The version comes from a compile-time macro, so each report carries the build that wrote it.
    report.insert(QLatin1String("version"), QStringLiteral(KLIPVANE_VERSION));
    return report;
}

CloudCrashReporting::CloudCrashReporting(const QString& dataDir, QUrl collectorUrl, HttpHeaders headers,
                                         std::shared_ptr<HttpTransport> http, int maxReports)
    : m_reportsDir(dataDir + QStringLiteral("/crash_reports")),
      m_settingsFile(dataDir + QStringLiteral("/crash_reporting.json")),
      m_collectorUrl(std::move(collectorUrl)),
      m_headers(std::move(headers)),
      m_http(http ? std::move(http) : std::make_shared<HttpClient>()),
      m_maxReports(std::max(maxReports, 1)) {
    // Created up front so reportFiles below can list the folder.
    QDir().mkpath(m_reportsDir);
    QFile settings(m_settingsFile);
    // A missing or unreadable settings file leaves collection on, and so does a collectionEnabled
    // value that is absent or not a boolean.
    if (settings.open(QIODevice::ReadOnly)) {
        const QJsonValue enabled =
            QJsonDocument::fromJson(settings.readAll()).object().value(QLatin1String("collectionEnabled"));
        m_enabled = enabled.isBool() ? enabled.toBool() : true;
    }
    auto& target = terminateTarget();
    {
        std::lock_guard lock(target.mutex);
        // The handler is installed once per process. Every new client then takes ownership, so the
        // handler writes to the folder of the newest client.
        if (!target.installed) {
            target.previous = std::set_terminate(onTerminate);
            target.installed = true;
        }
        target.owner = this;
    }
    // Runs after ownership is taken, so the owner check inside passes.
    publishTerminateTarget();
    // Only when reports from an earlier run are left. The zero-delay timer starts the send from
    // the event loop, after construction has returned.
    if (m_enabled && !m_collectorUrl.isEmpty() && !reportFiles().isEmpty()) {
        QTimer::singleShot(0, this,
                           [this] { spawn(sendUnsentReports(), QStringLiteral("CloudCrashReporting")); });
    }
}

CloudCrashReporting::~CloudCrashReporting() {
    auto& target = terminateTarget();
    std::lock_guard lock(target.mutex);
    // Only the current owner clears the folder, so destroying an older client leaves the newer
    // client's target in place. The handler itself stays installed.
    if (target.owner == this) {
        target.owner = nullptr;
        target.reportsDir.clear();
    }
}

std::shared_ptr<CloudCrashReporting> CloudCrashReporting::instance() {
    return CloudApp::defaultApp()->crashReporting();
}

void CloudCrashReporting::publishTerminateTarget() {
    auto& target = terminateTarget();
    std::lock_guard lock(target.mutex);
    if (target.owner == this) {
        // An empty folder tells onTerminate to write nothing; this is how turning collection off
        // reaches the handler.
        target.reportsDir = m_enabled ? m_reportsDir : QString();
    }
}

QCoro::Task<> CloudCrashReporting::setCrashlyticsCollectionEnabled(bool enabled) {
    // The setting is stored before m_enabled changes, so a failed write throws and leaves the
    // in-memory switch as it was.
    QSaveFile file(m_settingsFile);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("collectionEnabled"), enabled}}).toJson()) < 0 ||
        !file.commit()) {
        throw AppException(QStringLiteral("Cannot store the crash collection setting: ") +
                           file.errorString());
    }
    m_enabled = enabled;
    publishTerminateTarget();
    co_return;
}

QCoro::Task<> CloudCrashReporting::recordError(QString error, QString stackTrace, bool fatal) {
    // With collection off the call returns without writing and without an error.
    if (m_enabled) {
        write(QStringLiteral("error"), error, stackTrace, {}, fatal);
    }
    co_return;
}

QCoro::Task<> CloudCrashReporting::recordUiError(QString exception, QString stackTrace, QString context,
                                                 bool fatal) {
    if (m_enabled) {
        write(QStringLiteral("ui"), exception, stackTrace, context, fatal);
    }
    co_return;
}

void CloudCrashReporting::write(const QString& kind, const QString& error, const QString& stack,
                                const QString& context, bool fatal) {
    // Recreated in case the folder was removed while the program runs.
    QDir().mkpath(m_reportsDir);
    if (!writeReport(m_reportsDir, crashReportJson(kind, error, stack, context, fatal))) {
        throw AppException(QStringLiteral("Cannot write the crash report in ") + m_reportsDir);
    }
    // Pruning after the write counts the new report toward the limit and removes the oldest files
    // first.
    prune();
    if (!m_collectorUrl.isEmpty()) {
        // If a send loop is already running this call returns at once; that loop rereads the
        // folder after each pass and so picks up the new report.
        spawn(sendUnsentReports(), QStringLiteral("CloudCrashReporting"));
    }
}

QStringList CloudCrashReporting::reportFiles() const {
    QStringList files;
    const QDir dir(m_reportsDir);
    // Sorting by name gives oldest first, because the names start with the UTC timestamp ids.
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        files << dir.filePath(name);
    }
    return files;
}

void CloudCrashReporting::prune() {
    const QStringList files = reportFiles();
    // Removes the first size − max files. For example, 23 files with a maximum of 20 remove
    // indices 0, 1 and 2, the three oldest.
    for (qsizetype i = 0; i + m_maxReports < files.size(); ++i) {
        QFile::remove(files.at(i));
    }
}

QCoro::Task<> CloudCrashReporting::sendUnsentReports() {
    // While m_sending is set, further calls do nothing.
    if (m_collectorUrl.isEmpty() || !m_enabled || m_sending) {
        co_return;
    }
    m_sending = true;
    // Lets the loop notice that the client was destroyed while a send was awaited.
    QPointer<CloudCrashReporting> self(this);
    bool failed = false;
    QStringList files = reportFiles();
    // Each outer pass sends the list that was read at its start. Reports written during the pass
    // are found by the next read, and the loop ends when a read finds none or a send fails.
    while (!files.isEmpty() && !failed) {
        for (const QString& path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                QFile::remove(path);  // unreadable: it could never be sent
                continue;
            }
            HttpRequest request;
            request.method = "POST";
            request.path = m_collectorUrl.toString(QUrl::FullyEncoded);
            request.headers = m_headers;
            request.headers.set("Content-Type", "application/json");
            request.data = file.readAll();
            file.close();
            const HttpResult result = co_await m_http->send(std::move(request));
            // If the client was destroyed during the send, it returns without touching any member.
            if (!self) {
                co_return;
            }
            if (!result) {
                Logger::debug(QStringLiteral("⚠️ [CloudCrashReporting] Sending a crash report failed: ") +
                              result.error().toString());
                // The first refusal ends both loops; the remaining reports stay on disk for the
                // next call.
                failed = true;
                break;
            }
            QFile::remove(path);
        }
        // Turning collection off during a send ends the loop after the current pass.
        files = m_enabled ? reportFiles() : QStringList();  // reports recorded while sending
    }
    // Reached on every path except destruction, so the next call can send again.
    m_sending = false;
}
