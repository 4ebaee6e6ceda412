#pragma once

#include "platform/media/audio_preview_player.h"

class ThreadedMediaPlayer;

// AudioPreviewPlayer over QMediaPlayer with a QAudioOutput, on a thread of their own
// (ThreadedMediaPlayer).
class QtAudioPreviewPlayer : public AudioPreviewPlayer {
    Q_OBJECT
public:
    explicit QtAudioPreviewPlayer(QObject* parent = nullptr);
    ~QtAudioPreviewPlayer() override;

    static AudioPreviewPlayerFactory factory();

    QCoro::Task<> setFilePath(QString path) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(qint64 positionMs) override;
    bool isPlaying() const override;
    ProcessingState processingState() const override;
    qint64 positionMs() const override;
    qint64 bufferedPositionMs() const override;
    qint64 durationMs() const override;

Q_SIGNALS:
    // Internal: the load of the current source ended (empty text on success).
    void loadFinished(const QString& error);

private:
    ThreadedMediaPlayer* m_player = nullptr;
    bool m_loading = false;
    QString m_loadError;
};
