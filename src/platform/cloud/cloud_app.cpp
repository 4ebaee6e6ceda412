/*
 * Keeps one process-wide default CloudApp in a function-local static slot and hands out its
 * per-project service clients. initializeApp validates the options, then either fills the slot or
 * returns the app already there when its options compare equal. defaultApp, hasDefaultApp and
 * deleteDefaultApp read or clear that same slot. Each client accessor builds its client on the
 * first call from the project's data folder, the endpoints and the identifying headers, then
 * returns that same instance. initializeApp must succeed before defaultApp, and so before any
 * client instance() lookup that goes through it.
 */
#include "platform/cloud/cloud_app.h"

#include <QDir>
#include <QRegularExpression>

#include "platform/cloud/cloud_analytics.h"
#include "platform/cloud/cloud_crash_reporting.h"
#include "platform/cloud/cloud_exception.h"
#include "platform/cloud/cloud_remote_config.h"
#include "platform/paths/app_paths.h"

namespace {
// A function-local static, so the slot exists on first use whatever the static initialization
// order; it is returned by reference so callers can fill or reset it.
std::shared_ptr<CloudApp>& defaultSlot() {
    static std::shared_ptr<CloudApp> app;
    return app;
}

// The project id names a folder: keep it to a safe file name.
QString folderNameFor(const QString& projectId) {
    QString name = projectId.trimmed();
    // Every character other than a letter, digit, dot, underscore or hyphen becomes an underscore,
    // so "my proj/1" becomes "my_proj_1" and a slash can never add a path level.
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    // An empty id, or one that starts with a dot, gets a leading underscore: "" becomes "_" and
    // ".." becomes "_..", so the name never points at the current or parent folder.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) {
        name.prepend(QLatin1Char('_'));
    }
    return name;
}
}  // namespace

CloudApp::CloudApp(CloudAppOptions options, CloudEndpoints endpoints)
    : m_options(std::move(options)), m_endpoints(std::move(endpoints)) {}

QCoro::Task<std::shared_ptr<CloudApp>> CloudApp::initializeApp(CloudAppOptions options,
                                                               std::optional<CloudEndpoints> endpoints) {
    // Validation runs before the slot is consulted, so unconfigured options fail even when a
    // default app already exists.
    const QStringList missing = options.missingFields();
    if (!missing.isEmpty()) {
        throw CloudException(QStringLiteral("core"), QStringLiteral("not-configured"),
                             QStringLiteral("The cloud app options are not configured (missing: ") +
                                 missing.join(QStringLiteral(", ")) + QStringLiteral(")."));
    }
    auto& slot = defaultSlot();
    if (slot) {
        // Equality covers all six option fields, including storageBucket and bundleId. The
        // endpoints argument is not compared, so a second call with other endpoints returns the
        // existing app unchanged.
        if (slot->options() == options) {
            co_return std::shared_ptr<CloudApp>(slot);  // a copy: co_return would move from the slot
        }
        throw CloudException(
            QStringLiteral("core"), QStringLiteral("duplicate-app"),
            QStringLiteral("A cloud app named \"[DEFAULT]\" already exists with other options."));
    }
    // The constructor is private, so make_shared cannot reach it. Endpoints passed by the caller
    // take the place of the run-time settings.
    slot = std::shared_ptr<CloudApp>(new CloudApp(
        std::move(options), endpoints ? std::move(*endpoints) : CloudEndpoints::fromRuntimeSettings()));
    co_return std::shared_ptr<CloudApp>(slot);
}

std::shared_ptr<CloudApp> CloudApp::defaultApp() {
    if (!defaultSlot()) {
        throw CloudException(
            QStringLiteral("core"), QStringLiteral("no-app"),
            QStringLiteral("No cloud app \"[DEFAULT]\" has been created - call initializeApp() first."));
    }
    return defaultSlot();
}

bool CloudApp::hasDefaultApp() {
    return defaultSlot() != nullptr;
}

void CloudApp::deleteDefaultApp() {
    defaultSlot().reset();
}

// Each client accessor calls this, and mkpath runs on every call, so the folder is created again
// if it was removed in the meantime.
QString CloudApp::dataDir() const {
    const QString path =
        AppPaths::databaseDir() + QStringLiteral("/cloud/") + folderNameFor(m_options.projectId);
    QDir().mkpath(path);
    return path;
}

HttpHeaders CloudApp::requestHeaders() const {
    HttpHeaders headers;
    headers.set("X-Cloud-Api-Key", m_options.apiKey.toUtf8());
    headers.set("X-Cloud-App-Id", m_options.appId.toUtf8());
    headers.set("X-Cloud-Project-Id", m_options.projectId.toUtf8());
    return headers;
}

std::shared_ptr<CloudRemoteConfig> CloudApp::remoteConfig() {
    // Built once per app. Later calls return the same object.
    if (!m_remoteConfig) {
        m_remoteConfig = std::make_shared<CloudRemoteConfig>(dataDir(), m_endpoints, requestHeaders());
    }
    return m_remoteConfig;
}

std::shared_ptr<CloudAnalytics> CloudApp::analytics() {
    if (!m_analytics) {
        // Analytics gets only its own collector URL; its transport and limits take their defaults.
        m_analytics = std::make_shared<CloudAnalytics>(dataDir(), m_endpoints.analyticsUrl, requestHeaders());
    }
    return m_analytics;
}

std::shared_ptr<CloudCrashReporting> CloudApp::crashReporting() {
    if (!m_crashReporting) {
        m_crashReporting =
            std::make_shared<CloudCrashReporting>(dataDir(), m_endpoints.crashReportsUrl, requestHeaders());
    }
    return m_crashReporting;
}
