#pragma once

#include <QCoroTask>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVideoFrame>
#include <functional>
#include <memory>

// A player for one video (a local file, or a network stream where the implementation allows
// it): opened once, then played and paused; the view draws its current frame. Lives on the UI
// thread.
class VideoController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~VideoController() override = default;

    // Opens the file and completes once the first frame is there, paused at the start.
    // Throws AppException when the file cannot be played.
    virtual QCoro::Task<> initialize() = 0;
    virtual bool isInitialized() const = 0;
    virtual bool isPlaying() const = 0;
    // Width / height of the picture as it is shown, upright (1 until known).
    virtual double aspectRatio() const = 0;
    // Times count from the start of the file's media, also where its streams begin after zero.
    virtual qint64 positionMs() const = 0;
    virtual qint64 durationMs() const = 0;
    virtual QVideoFrame currentFrame() const = 0;
    virtual QCoro::Task<> play() = 0;
    virtual QCoro::Task<> pause() = 0;
    // Moves the playhead (playing or not); completes once the player took the request.
    virtual QCoro::Task<> seekTo(qint64 positionMs) {
        Q_UNUSED(positionMs);
        co_return;
    }
    // The sound level, 0 (silent) to 1 (full).
    virtual void setVolume(double volume) { Q_UNUSED(volume); }
    // The picture's size in pixels as it is shown: upright, a quarter turn swapping the stored
    // width and height, and in square pixels, its rows kept (a 1440x1080 picture of 4:3 pixels
    // is 1920x1080); empty until known.
    virtual QSize videoSize() const { return QSize(); }
    // The clockwise turn (0, 90, 180 or 270 degrees) that stands the stored frames upright,
    // from the file's display matrix; a phone's portrait clip is stored sideways.
    virtual int displayRotation() const { return 0; }
    // Whether the display matrix mirrors the stored frames left to right before the turn (a
    // front camera's clip), as ffmpeg writes them when it stands them upright.
    virtual bool displayMirrored() const { return false; }
    // What went wrong after opening (a stream that broke off, a decoder error); empty while
    // playback is sound. A change is announced through changed().
    virtual QString errorDescription() const { return QString(); }

Q_SIGNALS:
    // Any change of the playing state, position or size.
    void changed();
    // A new frame to draw.
    void frameChanged();
};

// Makes a controller for a local file path, or for a URL where the factory plays network streams.
using VideoControllerFactory = std::function<std::unique_ptr<VideoController>(const QString& source)>;
