/*
 * Validates analytics events, appends each one as a compact JSON line to a file under the data
 * directory, and uploads them in batches to a collector URL. When the current file would grow past
 * maxFileBytes it is renamed to one rotated file, replacing any older one, and m_rotations counts
 * these rotations. A single-shot timer starts flush(), which sends the rotated file before the
 * current one. After each successful batch it drops the sent lines from wherever they now lie.
 * With an empty collector URL, events are only stored.
 */
#include "platform/cloud/cloud_analytics.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_exception.h"
#include "platform/core/clock.h"
#include "platform/core/task_utils.h"
#include "platform/logging/logger.h"
#include "platform/network/http_client.h"

namespace {
const QString kService = QStringLiteral("analytics");
constexpr int kMaxNameLength = 40;
constexpr int kMaxParameters = 25;
constexpr int kMaxTextLength = 100;

// A name must start with a letter, use only letters, digits and underscores, be at most 40
// characters long and avoid the three reserved prefixes. For example, "2go" or a 41-character name
// throws invalid-argument.
void checkName(const QString& name, const char* what) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    const bool reserved = name.startsWith(QLatin1String("firebase_")) ||
                          name.startsWith(QLatin1String("google_")) || name.startsWith(QLatin1String("ga_"));
    if (name.size() > kMaxNameLength || !pattern.match(name).hasMatch() || reserved) {
        throw CloudException(kService, QStringLiteral("invalid-argument"),
                             QStringLiteral("Invalid %1 name \"%2\".").arg(QLatin1String(what), name));
    }
}

// Every number type becomes a double, so 64-bit integers above 2^53 are rounded. Text is cut to
// 100 characters. Any other type, including null, lists and maps, throws.
QJsonValue parameterValue(const QString& key, const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return value.toDouble();
        case QMetaType::QString:
            return value.toString().left(kMaxTextLength);
        default:
            throw CloudException(
                kService, QStringLiteral("invalid-argument"),
                QStringLiteral("Parameter \"%1\" must be text, a number or a boolean.").arg(key));
    }
}

// A missing or unreadable file gives an empty list. Blank lines are skipped, so each returned line
// is one stored event.
QList<QByteArray> readLines(const QString& path) {
    QList<QByteArray> lines;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.trimmed().isEmpty()) {
                lines << line;
            }
        }
    }
    return lines;
}

// Drops the first `count` lines of the file; removes it when nothing is left.
void dropLines(const QString& path, qsizetype count) {
    QList<QByteArray> lines = readLines(path);
    // Clamped, so asking to drop more lines than remain just empties the file.
    lines.remove(0, std::min(count, lines.size()));
    if (lines.isEmpty()) {
        QFile::remove(path);
        return;
    }
    // QSaveFile writes to a temporary file and replaces the original on commit, so an interrupted
    // write leaves the old content.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(lines.join('\n') + '\n');
        file.commit();
    }
}
}  // namespace

CloudAnalytics::CloudAnalytics(const QString& dataDir, QUrl collectorUrl, HttpHeaders headers,
                               std::shared_ptr<HttpTransport> http, Limits limits)
    : m_dir(dataDir + QStringLiteral("/analytics")),
      m_collectorUrl(std::move(collectorUrl)),
      m_headers(std::move(headers)),
      m_http(http ? std::move(http) : std::make_shared<HttpClient>()),
      m_limits(limits) {
    QDir().mkpath(m_dir);
    m_uploadTimer.setSingleShot(true);
    m_uploadTimer.setInterval(m_limits.uploadDelay);
    connect(&m_uploadTimer, &QTimer::timeout, this,
            [this] { spawn(flush(), QStringLiteral("CloudAnalytics")); });
    // Files left by an earlier run are scheduled for upload at startup.
    if (QFile::exists(currentFile()) || QFile::exists(rotatedFile())) {
        scheduleUpload();  // what an earlier run could not send
    }
}

CloudAnalytics::~CloudAnalytics() = default;

std::shared_ptr<CloudAnalytics> CloudAnalytics::instance() {
    return CloudApp::defaultApp()->analytics();
}

QString CloudAnalytics::currentFile() const {
    return m_dir + QStringLiteral("/events.jsonl");
}

QString CloudAnalytics::rotatedFile() const {
    return m_dir + QStringLiteral("/events.1.jsonl");
}

QCoro::Task<> CloudAnalytics::logEvent(QString name, QVariantMap parameters) {
    checkName(name, "event");
    if (parameters.size() > kMaxParameters) {
        throw CloudException(kService, QStringLiteral("invalid-argument"),
                             QStringLiteral("An event takes at most %1 parameters.").arg(kMaxParameters));
    }
    QJsonObject params;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        checkName(it.key(), "parameter");
        params.insert(it.key(), parameterValue(it.key(), it.value()));
    }
    QJsonObject event;
    event.insert(QLatin1String("name"), name);
    event.insert(QLatin1String("params"), params);
    event.insert(QLatin1String("time"), Clock::now().toUTC().toString(Qt::ISODateWithMs));
    append(QJsonDocument(event).toJson(QJsonDocument::Compact));
    scheduleUpload();
    co_return;
}

void CloudAnalytics::append(const QByteArray& line) {
    QFile current(currentFile());
    // An empty file is never rotated, so a single line over the limit is still written. Example:
    // with a limit of 1000, a current size of 950 and a 60-byte line, 950 + 60 + 1 > 1000, so the
    // file rotates first.
    if (current.size() > 0 && current.size() + line.size() + 1 > m_limits.maxFileBytes) {
        QFile::remove(rotatedFile());
        // If the rename fails, the current file is deleted instead. Its events are lost, but the
        // rotation is still counted, so flush treats the sent lines as gone.
        if (!current.rename(rotatedFile())) {
            current.remove();
        }
        ++m_rotations;
    }
    QFile file(currentFile());
    // A short write counts as a failure; the expected size includes the newline.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line + '\n') != line.size() + 1) {
        throw CloudException(kService, QStringLiteral("write-failed"),
                             QStringLiteral("Cannot write the event: ") + file.errorString());
    }
}

void CloudAnalytics::scheduleUpload() {
    // A running timer is left alone, so a burst of events leads to one upload, one delay after the
    // first event.
    if (!m_collectorUrl.isEmpty() && !m_uploadTimer.isActive()) {
        m_uploadTimer.start();
    }
}

QCoro::Task<> CloudAnalytics::flush() {
    // m_uploading keeps a timer-started flush from running alongside one still waiting on the
    // network.
    if (m_collectorUrl.isEmpty() || m_uploading) {
        co_return;
    }
    m_uploadTimer.stop();
    m_uploading = true;
    // The object may be destroyed while a request is pending; the QPointer detects this after the
    // await, and the coroutine returns without touching members.
    QPointer<CloudAnalytics> self(this);
    while (true) {
        const bool fromRotated = QFile::exists(rotatedFile());
        const QString path = fromRotated ? rotatedFile() : currentFile();
        const QList<QByteArray> lines = readLines(path);
        // An empty file is removed. An empty rotated file lets the loop move on to the current
        // file, while an empty current file, or a removal that fails, ends the loop.
        if (lines.isEmpty()) {
            if (!QFile::remove(path) || !fromRotated) {
                break;
            }
            continue;
        }
        // Takes up to batchSize lines from the front. Lines that are not JSON objects are left out
        // of the request but still count in the batch, so they are dropped with it.
        const QList<QByteArray> batch = lines.mid(0, m_limits.batchSize);
        QJsonArray events;
        for (const QByteArray& line : batch) {
            const QJsonDocument event = QJsonDocument::fromJson(line);
            if (event.isObject()) {
                events.append(event.object());
            }
        }
        HttpRequest request;
        request.method = "POST";
        request.path = m_collectorUrl.toString(QUrl::FullyEncoded);
        request.headers = m_headers;
        request.json = QJsonObject{{QStringLiteral("appVersion"), QStringLiteral(KLIPVANE_VERSION)},
                                   {QStringLiteral("events"), events}};
        // The rotation count is taken before the await, so rotations caused by appends during the
        // request can be detected afterwards.
        const int rotationsBefore = m_rotations;
        const HttpResult result = co_await m_http->send(std::move(request));
        if (!self) {
            co_return;
        }
        // On failure nothing is dropped, and the lines stay for the next upload.
        if (!result) {
            Logger::debug(QStringLiteral("⚠️ [CloudAnalytics] Sending events failed: ") +
                          result.error().toString());
            break;
        }
        // With no rotation, the batch is still at the front of path. After one rotation of the
        // current file, those lines are now at the front of the rotated file.
        if (m_rotations == rotationsBefore) {
            dropLines(path, batch.size());
        } else if (!fromRotated && m_rotations == rotationsBefore + 1) {
            dropLines(rotatedFile(), batch.size());  // the sent lines moved on with the rotation
        }
        // More rotations, or a rotation of the file already being sent: those lines are gone.
    }
    m_uploading = false;
}
