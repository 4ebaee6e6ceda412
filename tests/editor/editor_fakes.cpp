/*
 * Implements the scripted video player that the editor tests drive, and a builder of editor
 * services rooted in a test folder. factory() returns a closure that makes one player per call,
 * copies the failure text into it and keeps it in the shared made() list until the player is
 * destroyed. initialize() then either throws that failure or marks the player open. play, pause,
 * seekTo and advanceTo update the state, record play, pause and seek calls, and emit changed().
 */
#include "editor_fakes.h"

#include "platform/core/app_exception.h"

#include <QDateTime>
#include <QDir>

QList<ScriptedVideoController*>& ScriptedVideoController::made() {
    // A function-local static: one list shared by every test in the process, built on first use.
    static QList<ScriptedVideoController*> list;
    return list;
}

VideoControllerFactory ScriptedVideoController::factory(qint64 durationMs, QString failure) {
    return [durationMs, failure](const QString&) -> std::unique_ptr<VideoController> {
        auto controller = std::make_unique<ScriptedVideoController>(durationMs);
        controller->failure = failure;
        made().append(controller.get());
        // Removing the player on destruction keeps made() from holding dangling pointers once a
        // page releases its player.
        QObject::connect(controller.get(), &QObject::destroyed,
                         [raw = controller.get()] { made().removeAll(raw); });
        return controller;
    };
}

QCoro::Task<> ScriptedVideoController::initialize() {
    // A non-empty failure makes opening throw before m_initialized is set, so isInitialized()
    // stays false.
    if (!failure.isEmpty()) {
        throw AppException(failure);
    }
    m_initialized = true;
    co_return;
}

QCoro::Task<> ScriptedVideoController::play() {
    ++plays;
    m_playing = true;
    Q_EMIT changed();
    co_return;
}

QCoro::Task<> ScriptedVideoController::pause() {
    ++pauses;
    m_playing = false;
    Q_EMIT changed();
    co_return;
}

QCoro::Task<> ScriptedVideoController::seekTo(qint64 positionMs) {
    seeks.append(positionMs);
    m_position = positionMs;
    Q_EMIT changed();
    co_return;
}

void ScriptedVideoController::advanceTo(qint64 positionMs) {
    m_position = positionMs;
    Q_EMIT changed();
}

VideoEditorServices videoEditorServicesIn(const QString& root, FFmpegRunner* ffmpeg,
                                          VideoControllerFactory players) {
    VideoEditorServices services;
    services.ffmpeg = ffmpeg;
    services.createVideoController = std::move(players);
    const QString docs = QDir(root).filePath(QStringLiteral("docs"));
    const QString temporary = QDir(root).filePath(QStringLiteral("private_tmp"));
    // Only the temporary folder is created here. The docs path is handed out as it is.
    QDir().mkpath(temporary);
    services.documentsFolder = [docs] { return docs; };
    services.temporaryFolder = [temporary] { return temporary; };
    services.currentTimeMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    return services;
}
