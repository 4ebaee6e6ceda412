#pragma once

#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVideoFrame>

class QThread;
class MediaPlayerCore;

// A QMediaPlayer (with its QAudioOutput and, when asked, a QVideoSink) that lives on a thread
// of its own. GStreamer can block for seconds while it builds or tears down a pipeline (the
// audio sink's task join in particular, and for good without a sound server), so none of that
// runs on the UI thread: this object forwards commands there and mirrors the player's state
// from its reports. Nothing is created before the first open(); a released player is stopped,
// loses its source and is destroyed on its own thread, which is left behind (and logged) when
// it does not end within kShutdownLimitMs.
class ThreadedMediaPlayer : public QObject {
    Q_OBJECT
public:
    explicit ThreadedMediaPlayer(bool withVideo, QObject* parent = nullptr);
    ~ThreadedMediaPlayer() override;

    static constexpr int kShutdownLimitMs = 10000;
    // Players whose thread has not ended yet (open ones and those still shutting down).
    static int runningThreads();

    void setSource(const QUrl& source);
    void play();
    void pause();
    void stop();
    void setPosition(qint64 ms);
    // 0 (silent) to 1; kept until the player exists.
    void setVolume(float volume);

    QMediaPlayer::PlaybackState playbackState() const { return m_playbackState; }
    QMediaPlayer::MediaStatus mediaStatus() const { return m_mediaStatus; }
    qint64 position() const { return m_position; }
    qint64 duration() const { return m_duration; }
    QString errorString() const { return m_errorString; }

Q_SIGNALS:
    void playbackStateChanged(QMediaPlayer::PlaybackState state);
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void bufferProgressChanged(float progress);
    void errorOccurred(QMediaPlayer::Error error, const QString& text);
    void videoFrameChanged(const QVideoFrame& frame);

private:
    void ensureStarted();
    void setPlaybackState(QMediaPlayer::PlaybackState state);

    bool m_withVideo = false;
    QThread* m_thread = nullptr;
    MediaPlayerCore* m_core = nullptr;
    // Reports of a source older than the current one are dropped.
    quint64 m_sourceGeneration = 0;
    int m_commandsInFlight = 0;
    float m_volume = 1.0f;
    QMediaPlayer::PlaybackState m_playbackState = QMediaPlayer::StoppedState;
    QMediaPlayer::MediaStatus m_mediaStatus = QMediaPlayer::NoMedia;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    QString m_errorString;
};
