#include "features/editor/data/audio_export_files.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>
#include <cstdio>

#include "platform/core/app_exception.h"
#include "platform/ffmpeg/ffmpeg_runner.h"
#include "platform/logging/logger.h"

namespace AudioExportFiles {
namespace {
struct StepResult {
    bool ok = true;
    QString error;
};

StepResult copyAndRename(const QString& workPath, const QString& finalPath, const CopyFile& copy) {
    const QFileInfo target(finalPath);
    const QString partial = target.dir().filePath(
        QStringLiteral(".%1.%2.part").arg(target.fileName()).arg(QDateTime::currentMSecsSinceEpoch()));
    QFile::remove(partial);
    const bool copied = copy ? copy(workPath, partial) : QFile::copy(workPath, partial);
    if (!copied) {
        QFile::remove(partial);
        return {false, QStringLiteral("Could not copy the exported file to ") + target.dir().path()};
    }
    // rename(2) replaces an existing file in one step, so a reader never finds it missing.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(finalPath).constData()) != 0) {
        QFile::remove(partial);
        return {false, QStringLiteral("Could not replace ") + finalPath};
    }
    return {};
}
}  // namespace

QCoro::Task<> verifyWorkFile(FFmpegRunner& runner, QString workPath) {
    const QFileInfo info(workPath);
    if (!info.exists() || info.size() <= 0) {
        Logger::error(QStringLiteral("FFmpeg export wrote no output: ") + workPath);
        throw AppException(QStringLiteral("FFmpeg export failed"));
    }
    bool hasAudio = false;
    try {
        const MediaProbe probe = co_await runner.probe(workPath);
        hasAudio = probe.hasAudio();
    } catch (const std::exception& error) {
        Logger::error(QStringLiteral("FFmpeg export output unreadable: ") + describeException(error));
    }
    if (!hasAudio) {
        throw AppException(QStringLiteral("FFmpeg export failed"));
    }
}

QCoro::Task<> replaceWithWorkFile(QString workPath, QString finalPath, CopyFile copy) {
    const QFuture<StepResult> step =
        QtConcurrent::run([workPath, finalPath, copy] { return copyAndRename(workPath, finalPath, copy); });
    const StepResult result = co_await step;
    if (!result.ok) {
        throw AppException(result.error);
    }
    co_await deleteFileIfExists(workPath);
}

QCoro::Task<> deleteFileIfExists(QString path) {
    if (path.isEmpty()) {
        co_return;
    }
    const QFuture<StepResult> step = QtConcurrent::run([path]() -> StepResult {
        if (!QFileInfo::exists(path)) {
            return {};
        }
        QFile file(path);
        if (!file.remove()) {
            return {false, file.errorString()};
        }
        return {};
    });
    const StepResult result = co_await step;
    if (!result.ok) {
        throw AppException(QStringLiteral("Could not delete ") + path + QStringLiteral(": ") + result.error);
    }
}

QCoro::Task<qint64> fileSize(QString path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        throw AppException(QStringLiteral("No file at ") + path);
    }
    co_return info.size();
}

}  // namespace AudioExportFiles
