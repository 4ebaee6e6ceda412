#pragma once

#include <QCoroTask>
#include <QLatin1String>
#include <QString>

// Stored save paths: an absolute path, used as it is, or "app_documents://" followed by a
// path relative to the application documents folder (rows written by other builds).
class DownloadStoragePathResolver {
public:
    static constexpr QLatin1String kDocumentsPrefix{"app_documents://"};

    // The absolute path of a stored path.
    static QCoro::Task<QString> resolve(QString stored);
    // The stored form of an absolute path; here the path itself, so rows written by this
    // build always hold absolute paths.
    static QCoro::Task<QString> toStoredPath(QString path);

    // Blocking forms for code already off the UI thread (the database worker). The documents
    // folder is looked up only for a prefixed path.
    static QString resolveNow(const QString& stored);
    static QString toStoredPathNow(const QString& path) { return path; }

    // The joining rule: the rest after the prefix below `documentsDir`, normalised
    // (redundant separators, "." and ".." removed); any other text unchanged.
    static QString resolveAgainst(const QString& stored, const QString& documentsDir);
};
