#pragma once

#include <QCoroTask>
#include <QList>
#include <QSize>
#include <QString>
#include <memory>

#include "features/editor/presentation/pages/video_editor_services.h"
#include "platform/media/video_controller.h"

// A player the editor tests drive by hand: it opens at once (or fails), and its position,
// playing state and duration are set by the test; every pause, play, seek and volume change
// is recorded.
class ScriptedVideoController : public VideoController {
    Q_OBJECT
public:
    explicit ScriptedVideoController(qint64 durationMs, QObject* parent = nullptr)
        : VideoController(parent), m_duration(durationMs) {}

    // The controllers made by factory(), newest last.
    static QList<ScriptedVideoController*>& made();
    // Makes players of `durationMs` (failing to open with `failure` when it is not empty).
    static VideoControllerFactory factory(qint64 durationMs, QString failure = QString());

    QCoro::Task<> initialize() override;
    bool isInitialized() const override { return m_initialized; }
    bool isPlaying() const override { return m_playing; }
    double aspectRatio() const override { return double(m_size.width()) / m_size.height(); }
    qint64 positionMs() const override { return m_position; }
    qint64 durationMs() const override { return m_duration; }
    QVideoFrame currentFrame() const override { return {}; }
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> seekTo(qint64 positionMs) override;
    void setVolume(double volume) override { volumes.append(volume); }
    QSize videoSize() const override { return m_size; }

    // The player moved on by itself (playing).
    void advanceTo(qint64 positionMs);
    void setSize(QSize size) { m_size = size; }
    // The length became known (some players learn it after the first frame).
    void setDuration(qint64 durationMs) {
        m_duration = durationMs;
        Q_EMIT changed();
    }

    QString failure;
    int plays = 0;
    int pauses = 0;
    QList<qint64> seeks;
    QList<double> volumes;

private:
    qint64 m_duration;
    qint64 m_position = 0;
    bool m_playing = false;
    bool m_initialized = false;
    QSize m_size{320, 180};
};

// A video editor's services over `ffmpeg` and `players`: edits are saved in `root`/docs, the
// private temporary folder is `root`/private_tmp (made here), the time is the clock's.
VideoEditorServices videoEditorServicesIn(const QString& root, FFmpegRunner* ffmpeg,
                                          VideoControllerFactory players);
