#pragma once

#include <QObject>
#include <QUrl>
#include <QVideoFrame>
#include <atomic>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

// The half of ThreadedMediaPlayer that lives on the player's own thread: it owns the Qt
// Multimedia objects and reports what they say, tagged with the source they belong to.
class MediaPlayerCore : public QObject {
    Q_OBJECT
public:
    explicit MediaPlayerCore(bool withVideo) : m_withVideo(withVideo) {}

    void open(quint64 generation, const QUrl& source);
    void play();
    void pause();
    void stop();
    void setPosition(qint64 ms);
    // Kept for an audio output created later.
    void setVolume(float volume);
    // Stops the player, drops its source, destroys the players and ends the thread.
    void shutdown();

Q_SIGNALS:
    void playbackStateReported(quint64 generation, int state);
    // A play, pause or stop was carried out; the state the player is in after it.
    void commandApplied(int state);
    void mediaStatusReported(quint64 generation, int status, qint64 duration);
    void positionReported(quint64 generation, qint64 ms);
    void durationReported(quint64 generation, qint64 ms);
    void bufferProgressReported(quint64 generation, float progress);
    void errorReported(quint64 generation, int error, const QString& text);
    void frameReported(quint64 generation, const QVideoFrame& frame);

private:
    void create();

    bool m_withVideo = false;
    float m_volume = 1.0f;
    std::atomic<quint64> m_generation{0};
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    QVideoSink* m_sink = nullptr;
};
