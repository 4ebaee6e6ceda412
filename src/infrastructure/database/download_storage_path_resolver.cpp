/*
 * Turns stored save paths into absolute ones. The coroutine forms complete at once with the
 * blocking result, and only a prefixed path asks for the documents folder.
 */
#include "infrastructure/database/download_storage_path_resolver.h"

#include <QDir>

#include "platform/paths/app_paths.h"

QCoro::Task<QString> DownloadStoragePathResolver::resolve(QString stored) {
    co_return resolveNow(stored);
}

QCoro::Task<QString> DownloadStoragePathResolver::toStoredPath(QString path) {
    co_return toStoredPathNow(path);
}

QString DownloadStoragePathResolver::resolveNow(const QString& stored) {
    // Checked here as well, so an absolute path never triggers the documents lookup.
    if (!stored.startsWith(kDocumentsPrefix)) {
        return stored;
    }
    return resolveAgainst(stored, AppPaths::documentsDir());
}

QString DownloadStoragePathResolver::resolveAgainst(const QString& stored, const QString& documentsDir) {
    if (!stored.startsWith(kDocumentsPrefix)) {
        return stored;
    }
    const QString relative = stored.mid(kDocumentsPrefix.size());
    return QDir::cleanPath(documentsDir + QLatin1Char('/') + relative);
}
