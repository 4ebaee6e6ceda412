#pragma once

#include <QPointer>
#include <optional>

#include "platform/ffmpeg/ffmpeg_types.h"
#include "platform/ffmpeg/media_probe.h"
#include "platform/files/work_file_registry.h"
#include "platform/media/video_controller.h"

class ThreadedMediaPlayer;

// VideoController over Qt Multimedia: QMediaPlayer decoding into a QVideoSink (painted by
// a widget of ours) with a QAudioOutput attached, all on a thread of their own
// (ThreadedMediaPlayer). Plays a local file, or an http(s) stream when made for a network URL.
//
// A local file is also read with FFmpeg's libraries first: its display matrix (turn and
// mirror), pixel shape and start are taken from there, so the picture is shown as ffmpeg
// writes it and times count as ffmpeg's seeks do; the player's own reading stands only where
// the file cannot be read so. When the player opens a file but prerolls no picture (an MP4
// whose streams begin after zero), the first picture comes from ffmpeg. When the player
// refuses a file whose media begin late (GStreamer measures an MP4's media against the whole
// stretch from zero and skips tracks under a fifth of it as previews: a cut from a live stream
// has nothing left to play), it plays a copy of the streams that begins at zero, made with
// FFmpeg in the temporary folder and deleted with the controller; the times stay the same.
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
    bool displayMirrored() const override;
    QString errorDescription() const override { return m_errorDescription; }

Q_SIGNALS:
    // Internal: the first frame arrived or the attempt failed (empty text on success).
    void initializeFinished(const QString& error);

private:
    // Gives the player `source` paused, for a new answer to initialize().
    void startAttempt(const QUrl& source);
    // Waits for the attempt's answer; a picture that does not come is taken from ffmpeg.
    QCoro::Task<> awaitFirstPicture();
    // The playable copy of a late-starting file; false when it could not be made.
    QCoro::Task<bool> makePlayableCopy();
    // Makes the player and connects to it.
    void attachPlayer();
    void finishInitialize(const QString& error);
    void reportPlaybackError(const QString& error);
    void takeFrame(QVideoFrame frame);
    QCoro::Task<> readSource();
    // The first picture as ffmpeg decodes it, in the stored shape; invalid when it cannot.
    QCoro::Task<QVideoFrame> decodePoster();

    QString m_filePath;
    bool m_network = false;
    ThreadedMediaPlayer* m_player = nullptr;
    QVideoFrame m_frame;
    bool m_initialized = false;
    bool m_initializing = false;
    bool m_attemptAnswered = false;
    // Counts the sources given to the player, so a timer of an earlier one is ignored.
    int m_attempt = 0;
    QString m_lastError;
    QString m_errorDescription;
    // The file's video stream as FFmpeg reads it; absent for streams and unreadable files.
    std::optional<MediaStreamInfo> m_stream;
    // Where the player's clock stands at the file's start: an MP4's leading empty edit is
    // played as a gap, so its clock begins before the media.
    qint64 m_startOffsetMs = 0;
    // Set once the media is loaded and still shows no picture after a while.
    bool m_pictureOverdue = false;
    // What FFmpeg read of the file for its playable copy: how long its media last from where
    // they begin (0 when not known) and whether they hold sound.
    qint64 m_mediaLengthMs = 0;
    bool m_hasAudio = false;
    // Whether the player is known to refuse the file (its demuxer takes the media for a
    // preview picture): the copy is made at once.
    bool m_playerSkipsMedia = false;
    // The playable copy the player plays in the file's place, and the run making it.
    WorkFileGuard m_playableCopy;
    FFmpegSessionId m_copySession = 0;
};
