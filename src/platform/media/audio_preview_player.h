#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// A player for local audio files: a file is loaded, then played, paused, stopped and sought.
// It reports its state, position, buffered position and duration as they change.
class AudioPreviewPlayer : public QObject {
    Q_OBJECT
public:
    enum class ProcessingState { Idle, Loading, Ready, Completed };

    using QObject::QObject;
    ~AudioPreviewPlayer() override = default;

    // Loads the file and completes once it can play; throws AppException when it cannot.
    virtual QCoro::Task<> setFilePath(QString path) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seek(qint64 positionMs) = 0;

    virtual bool isPlaying() const = 0;
    virtual ProcessingState processingState() const = 0;
    virtual qint64 positionMs() const = 0;
    virtual qint64 bufferedPositionMs() const = 0;
    // 0 while unknown.
    virtual qint64 durationMs() const = 0;

Q_SIGNALS:
    void playerStateChanged();
    void positionChanged(qint64 ms);
    void bufferedPositionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    // Playback broke after the file had loaded (a load failure is thrown by setFilePath).
    void playbackFailed(const QString& error);
};

using AudioPreviewPlayerFactory = std::function<std::unique_ptr<AudioPreviewPlayer>()>;
