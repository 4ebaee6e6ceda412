/*
 * Resolves the application's folders under the user's documents, data, cache and config locations
 * and creates each one on demand. Every getter builds a path and passes it through ensure(), which
 * makes the folder with its parents or throws AppException, then returns the cleaned path.
 */
#include "platform/paths/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/core/app_exception.h"

namespace {
QString env(const char* name) {
    return qEnvironmentVariable(name);
}

QString ensure(const QString& path) {
    if (!QDir().mkpath(path)) {
        throw AppException(QStringLiteral("Cannot create folder ") + path);
    }
    return QDir::cleanPath(path);
}

// An empty or relative XDG value is ignored; for example XDG_CACHE_HOME=cache falls back to
// $HOME/.cache.
QString xdgOr(const char* variable, const QString& fallbackBelowHome) {
    const QString value = env(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        return value;
    }
    return QDir::homePath() + QLatin1Char('/') + fallbackBelowHome;
}
}  // namespace

QString AppPaths::documentsDir() {
    // Honours XDG_CONFIG_HOME/user-dirs.dirs and HOME.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Empty when Qt knows no documents location; ~/Documents is used instead.
    if (documents.isEmpty()) {
        documents = QDir::homePath() + QStringLiteral("/Documents");
    }
    return ensure(documents + QLatin1Char('/') + QLatin1String(kFolderName));
}

QString AppPaths::databaseDir() {
    return ensure(xdgOr("XDG_DATA_HOME", QStringLiteral(".local/share")) + QLatin1Char('/') +
                  QLatin1String(kFolderName));
}

QString AppPaths::cacheDir() {
    return ensure(xdgOr("XDG_CACHE_HOME", QStringLiteral(".cache")) + QLatin1Char('/') +
                  QLatin1String(kFolderName));
}

QString AppPaths::configDir() {
    return ensure(xdgOr("XDG_CONFIG_HOME", QStringLiteral(".config")) + QLatin1Char('/') +
                  QLatin1String(kFolderName));
}

QString AppPaths::temporaryDir() {
    // Built on cacheDir(), so both the cache folder and its tmp subfolder exist after this call.
    const QString path = ensure(cacheDir() + QStringLiteral("/tmp"));
    // Permissions are reset to owner-only (0700) on every call, even when the folder already
    // existed.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}
