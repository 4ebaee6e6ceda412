#pragma once

#include <QPointer>

#include "platform/media/video_controller.h"

class ThreadedMediaPlayer;

// VideoController over Qt Multimedia: QMediaPlayer decoding into a QVideoSink (painted by
// a widget of ours) with a QAudioOutput attached, all on a thread of their own
// (ThreadedMediaPlayer). Plays a local file, or an http(s) stream when made for a network URL.
class QtVideoController : public VideoController {
    Q_OBJECT
public:
    explicit QtVideoController(QString filePath, QObject* parent = nullptr);
    ~QtVideoController() override;

    // A player for an http or https stream; any other URL fails to initialise.
    static std::unique_ptr<QtVideoController> forNetworkUrl(QString url, QObject* parent = nullptr);

    static VideoControllerFactory factory();
    // Makes network players (the source given to the factory is the URL).
    static VideoControllerFactory networkFactory();

    QCoro::Task<> initialize() override;
    bool isInitialized() const override { return m_initialized; }
    bool isPlaying() const override;
    double aspectRatio() const override;
    qint64 positionMs() const override;
    qint64 durationMs() const override;
    QVideoFrame currentFrame() const override { return m_frame; }
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> seekTo(qint64 positionMs) override;
    void setVolume(double volume) override;
    QSize videoSize() const override;
    int displayRotation() const override;
    QString errorDescription() const override { return m_errorDescription; }

Q_SIGNALS:
    // Internal: the first frame arrived or the attempt failed (empty text on success).
    void initializeFinished(const QString& error);

private:
    void finishInitialize(const QString& error);
    void reportPlaybackError(const QString& error);

    QString m_filePath;
    bool m_network = false;
    ThreadedMediaPlayer* m_player = nullptr;
    QVideoFrame m_frame;
    bool m_initialized = false;
    bool m_initializing = false;
    bool m_attemptAnswered = false;
    QString m_lastError;
    QString m_errorDescription;
};
