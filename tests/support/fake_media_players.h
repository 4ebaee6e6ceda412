#pragma once

#include <QList>
#include <QString>

#include "platform/media/audio_preview_player.h"
#include "platform/media/video_controller.h"

// A video controller that opens instantly (or fails, for paths listed in failingPaths; or
// waits for resolveInitialize(), for paths listed in pendingPaths) and plays and pauses on
// command; finish() plays it to its end, breakOff() reports a playback error.
class FakeVideoController : public VideoController {
    Q_OBJECT
public:
    explicit FakeVideoController(QString path, QObject* parent = nullptr);
    ~FakeVideoController() override;

    static VideoControllerFactory factory();
    // Every controller alive, oldest first.
    static QList<FakeVideoController*>& alive();
    static QStringList& failingPaths();
    static QStringList& pendingPaths();
    static int& created();

    QCoro::Task<> initialize() override;
    bool isInitialized() const override { return m_initialized; }
    bool isPlaying() const override { return m_playing; }
    double aspectRatio() const override { return 16.0 / 9; }
    qint64 positionMs() const override { return 0; }
    qint64 durationMs() const override { return 1000; }
    QVideoFrame currentFrame() const override { return {}; }
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QString errorDescription() const override { return m_errorDescription; }
    void finish();
    // Ends a pending initialisation: an empty error opens it, any other text fails it.
    void resolveInitialize(const QString& error = QString());
    void breakOff(const QString& description);
    bool isInitializing() const { return m_initializing; }

    QString path() const { return m_path; }

Q_SIGNALS:
    void initializeResolved(const QString& error);

private:
    QString m_path;
    bool m_initialized = false;
    bool m_initializing = false;
    bool m_playing = false;
    QString m_errorDescription;
};

class FakeAudioPreviewPlayer : public AudioPreviewPlayer {
    Q_OBJECT
public:
    explicit FakeAudioPreviewPlayer(QObject* parent = nullptr);
    ~FakeAudioPreviewPlayer() override;
    static AudioPreviewPlayerFactory factory();
    // Players made so far, and those alive now.
    static int& created();
    static int& alive();

    QCoro::Task<> setFilePath(QString path) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(qint64 positionMs) override;
    bool isPlaying() const override { return m_playing; }
    ProcessingState processingState() const override { return m_state; }
    qint64 positionMs() const override { return m_position; }
    qint64 bufferedPositionMs() const override { return m_duration; }
    qint64 durationMs() const override { return m_duration; }

    QString loadedPath;
    int stops = 0;

private:
    bool m_playing = false;
    ProcessingState m_state = ProcessingState::Idle;
    qint64 m_position = 0;
    qint64 m_duration = 0;
};
