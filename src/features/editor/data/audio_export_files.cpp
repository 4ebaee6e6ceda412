/*
 * Deletes a file off the calling thread. The existence check and removal run on a Qt Concurrent
 * worker, and the coroutine awaits the result and turns a failed removal into an AppException with
 * Qt's error text.
 */
#include "features/editor/data/audio_export_files.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include "platform/core/app_exception.h"
#include "platform/logging/logger.h"

namespace AudioExportFiles {
namespace {
struct StepResult {
    bool ok = true;
    QString error;
};

}  // namespace

QCoro::Task<> deleteFileIfExists(QString path) {
    // An empty path is a no-op, not an error.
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

}  // namespace AudioExportFiles
