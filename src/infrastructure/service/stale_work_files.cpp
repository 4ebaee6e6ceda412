#include "infrastructure/service/stale_work_files.h"

#include <QCoroFuture>
#include <QDir>
#include <QRegularExpression>
#include <QtConcurrent>

#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/files/work_file_locks.h"
#include "platform/logging/logger.h"

namespace StaleWorkFiles {
namespace {
// Gallery Save's partial copies (".<name>.part") and the audio editor's copies of an earlier
// release (".<name>.<ms>.part").
const QRegularExpression kPartialCopy(QStringLiteral(R"(^\..+\.part$)"));
// Gallery results and their work files ("trimmed_<ms>.mp4", "trimmed_<ms>_tmp.tmp"), the audio
// editor's work files of an earlier release ("temp_<ms>.mp3"), overlay and text images and
// the working copies of watermark pictures ("watermark_<µs>.png"), the playlists a download
// hands FFmpeg as files ("hls_<ms><n>.m3u8"), camera photos.
const QRegularExpression kTemporaryNames(QStringLiteral(
    R"(^((converted|compressed|no_audio|trimmed|watermarked|temp|watermark|hls)_\d{10,}(_tmp\.tmp|\.[A-Za-z0-9]{1,5})|watermark_camera_[0-9A-Fa-f-]{32,36}\.jpg)$)"));

QStringList sweepNow(const QString& documentsDir, const QString& temporaryDir) {
    QStringList deleted;
    const auto sweepFolder = [&deleted](const QString& folder, bool (*isLeftover)(const QString&)) {
        if (folder.isEmpty()) {
            return;
        }
        const QDir dir(folder);
        const QStringList names =
            dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            // A file its owner holds belongs to a live run, of this instance or of another
            // one sharing the folder; only what nobody holds is a dead run's.
            if (isLeftover(name)) {
                const QString path = dir.filePath(name);
                if (WorkFileLocks::removeUnlessHeld(path) == WorkFileLocks::Removal::removed) {
                    deleted.append(path);
                }
            }
        }
    };
    sweepFolder(documentsDir, &isDocumentsLeftover);
    sweepFolder(temporaryDir, &isTemporaryLeftover);
    return deleted;
}
}  // namespace

bool isDocumentsLeftover(const QString& fileName) {
    return FFmpegStagedOutput::isStagingFileName(fileName) || kPartialCopy.match(fileName).hasMatch();
}

bool isTemporaryLeftover(const QString& fileName) {
    return FFmpegStagedOutput::isStagingFileName(fileName) || kTemporaryNames.match(fileName).hasMatch();
}

QCoro::Task<QStringList> sweep(QString documentsDir, QString temporaryDir) {
    // Named first: g++ 12 destroys a lambda temporary of a co_await expression twice.
    QFuture<QStringList> sweeping =
        QtConcurrent::run([documentsDir, temporaryDir] { return sweepNow(documentsDir, temporaryDir); });
    const QStringList deleted = co_await sweeping;
    if (!deleted.isEmpty()) {
        Logger::debug(QStringLiteral("🧹 [Files] Left over by an earlier run, deleted: ") +
                      deleted.join(u", "));
    }
    co_return deleted;
}

}  // namespace StaleWorkFiles
