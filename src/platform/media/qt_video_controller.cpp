#include "platform/media/qt_video_controller.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstring>

#include "platform/core/app_exception.h"
#include "platform/core/next_emission.h"
#include "platform/ffmpeg/ffmpeg_runner.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/files/output_name_claim.h"
#include "platform/logging/logger.h"
#include "platform/media/threaded_media_player.h"
#include "platform/network/fetchable_url.h"
#include "platform/paths/app_paths.h"

namespace {
// How long a loaded file may take to preroll its first picture before ffmpeg is asked for it.
constexpr int kPictureGraceMs = 2000;

// A frame holding `image`, for the sink's place.
QVideoFrame frameOf(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_RGBA8888);
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_RGBA8888));
    if (image.isNull() || !frame.map(QVideoFrame::WriteOnly)) {
        return {};
    }
    const int rowBytes = std::min<int>(frame.bytesPerLine(0), int(image.bytesPerLine()));
    for (int y = 0; y < image.height(); ++y) {
        memcpy(frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), image.constScanLine(y),
               size_t(rowBytes));
    }
    frame.unmap();
    return frame;
}

// How long the media of `probe` last from where they begin, from the streams' own ends (a
// container's duration may count the stretch before them); 0 when a stream does not say.
qint64 mediaLengthOf(const MediaProbe& probe) {
    qint64 end = 0;
    for (const MediaStreamInfo& stream : probe.streams) {
        if (stream.kind != MediaStreamKind::Video && stream.kind != MediaStreamKind::Audio) {
            continue;
        }
        if (stream.attachedPicture) {
            continue;
        }
        if (stream.durationMs <= 0) {
            return 0;
        }
        end = std::max(end, stream.startMs + stream.durationMs);
    }
    return std::max<qint64>(0, end - probe.startMs);
}

// A stream URL as error texts show it: signed stream URLs carry their tokens in the query.
QString shownUrl(const QString& url) {
    return QUrl(url).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}
}  // namespace

QtVideoController::QtVideoController(QString filePath, QObject* parent)
    : VideoController(parent), m_filePath(std::move(filePath)) {
    // Nothing of the media stack exists until initialize() gives the player its source.
    attachPlayer();
}

void QtVideoController::attachPlayer() {
    m_player = new ThreadedMediaPlayer(true, this);
    connect(m_player, &ThreadedMediaPlayer::videoFrameChanged, this,
            [this](const QVideoFrame& frame) { takeFrame(frame); });
    connect(m_player, &ThreadedMediaPlayer::playbackStateChanged, this, [this] { Q_EMIT changed(); });
    connect(m_player, &ThreadedMediaPlayer::positionChanged, this, [this] { Q_EMIT changed(); });
    connect(m_player, &ThreadedMediaPlayer::durationChanged, this, [this] { Q_EMIT changed(); });
    connect(
        m_player, &ThreadedMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::InvalidMedia) {
                const QString error = m_player->errorString().isEmpty() ? QStringLiteral("invalid media")
                                                                        : m_player->errorString();
                if (m_initializing) {
                    finishInitialize(error);
                } else if (m_initialized) {
                    reportPlaybackError(error);
                }
            }
            if (status == QMediaPlayer::EndOfMedia) {
                Q_EMIT changed();
            }
            if (!m_network && m_initializing && !m_attemptAnswered &&
                (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)) {
                // Loaded: a picture normally follows at once. One that does not is taken
                // from ffmpeg (initialize() waits for this as for an answer).
                QTimer::singleShot(kPictureGraceMs, this, [this, attempt = m_attempt] {
                    if (attempt == m_attempt && m_initializing && !m_attemptAnswered && !m_pictureOverdue) {
                        m_pictureOverdue = true;
                        Q_EMIT initializeFinished(QString());
                    }
                });
            }
        });
    connect(m_player, &ThreadedMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& text) {
                if (error == QMediaPlayer::NoError) {
                    return;
                }
                const QString description = text.isEmpty() ? QStringLiteral("playback error") : text;
                if (m_initializing) {
                    finishInitialize(description);
                } else if (m_initialized) {
                    reportPlaybackError(description);
                }
            });
}

// The player stops and goes away on its own thread; the playable copy is deleted (a player
// still reading it keeps what it has open) and a copy still being made is stopped.
QtVideoController::~QtVideoController() {
    if (m_copySession != 0) {
        FFmpegRunner::instance().cancel(m_copySession);
    }
}

std::unique_ptr<QtVideoController> QtVideoController::forNetworkUrl(QString url, QObject* parent) {
    auto controller = std::make_unique<QtVideoController>(std::move(url), parent);
    controller->m_network = true;
    return controller;
}

VideoControllerFactory QtVideoController::factory() {
    return [](const QString& path) { return std::make_unique<QtVideoController>(path); };
}

VideoControllerFactory QtVideoController::networkFactory() {
    return [](const QString& url) -> std::unique_ptr<VideoController> { return forNetworkUrl(url); };
}

void QtVideoController::takeFrame(QVideoFrame frame) {
    if (!frame.isValid()) {
        return;
    }
    if (m_stream) {
        // Qt would turn the picture by the player's reading of the matrix, which misses a
        // mirror; the stored picture is handed on and turned by what FFmpeg read.
        frame.setRotationAngle(QVideoFrame::Rotation0);
        frame.setMirrored(false);
    }
    m_frame = frame;
    Q_EMIT frameChanged();
    if (m_initializing) {
        // The paused pipeline has prerolled its first picture: opened.
        finishInitialize(QString());
    }
}

QCoro::Task<> QtVideoController::readSource() {
    QPointer<QtVideoController> self(this);
    try {
        auto probing = FFmpegRunner::instance().probe(QFileInfo(m_filePath).absoluteFilePath());
        const MediaProbe probe = co_await std::move(probing);
        if (!self) {
            co_return;
        }
        m_stream = probe.firstVideo();
        // Only an MP4's (QuickTime's) demuxer plays a late start as a gap from zero; the others
        // begin the player's clock at the first packet, as ffmpeg counts.
        m_startOffsetMs = m_stream && probe.formatName.startsWith(QLatin1String("mov")) ? probe.startMs : 0;
        m_mediaLengthMs = mediaLengthOf(probe);
        m_hasAudio = probe.hasAudio();
        // GStreamer's MP4 demuxer skips every track shorter than a fifth of the movie, whose
        // length counts the stretch before a late start, as a preview picture: nothing is left.
        m_playerSkipsMedia =
            m_startOffsetMs > 0 && m_mediaLengthMs > 0 && m_mediaLengthMs * 5 < probe.durationMs;
    } catch (...) {
        Logger::debug(QStringLiteral("[VideoController] Not read with FFmpeg: ") +
                      describeCurrentException());
    }
}

QCoro::Task<QVideoFrame> QtVideoController::decodePoster() {
    QTemporaryDir folder(AppPaths::temporaryDir() + QStringLiteral("/poster-XXXXXX"));
    if (!folder.isValid()) {
        co_return QVideoFrame();
    }
    const QString picture = folder.filePath(QStringLiteral("first.png"));
    // The stored picture (no turn): it is turned like the player's frames.
    // Built step by step: a braced list of temporaries in a coroutine trips g++ 12.
    QStringList arguments;
    arguments << QStringLiteral("-v") << QStringLiteral("error") << QStringLiteral("-noautorotate")
              << QStringLiteral("-i") << QFileInfo(m_filePath).absoluteFilePath() << QStringLiteral("-map")
              << QStringLiteral("0:v:0") << QStringLiteral("-frames:v") << QStringLiteral("1")
              << QStringLiteral("-f") << QStringLiteral("image2") << QStringLiteral("-c:v")
              << QStringLiteral("png") << QStringLiteral("-y") << picture;
    try {
        auto decoding = FFmpegRunner::instance().execute(arguments);
        const FFmpegSessionResult result = co_await std::move(decoding);
        if (!result.isSuccess()) {
            Logger::debug(QStringLiteral("[VideoController] No first picture from ffmpeg: ") + result.logs);
            co_return QVideoFrame();
        }
    } catch (...) {
        Logger::debug(QStringLiteral("[VideoController] No first picture from ffmpeg: ") +
                      describeCurrentException());
        co_return QVideoFrame();
    }
    co_return frameOf(QImage(picture));
}

QCoro::Task<bool> QtVideoController::makePlayableCopy() {
    QPointer<QtVideoController> self(this);
    // Another player's copy of the same moment (or one a file already has) keeps its name.
    OutputNameClaim name;  // outlives `output`, which may move on to the next name
    const QString path = name.take(AppPaths::temporaryDir(), QStringLiteral("preview_"),
                                   QDateTime::currentMSecsSinceEpoch(), QStringLiteral(".mkv"));
    // The picture and the first sound, copied as they are: ffmpeg starts its output at the
    // media's start, so the copy's times are the file's times from there. Matroska takes any
    // codec the file may hold.
    const QString source = m_filePath;
    FFmpegStagedOutput output(path);
    output.keepToFreeNames([&name] { return name.takeNext(); });
    QStringList arguments;
    arguments << QStringLiteral("-i") << QFileInfo(source).absoluteFilePath() << QStringLiteral("-map")
              << QStringLiteral("0:v:0") << QStringLiteral("-map") << QStringLiteral("0:a:0?")
              << QStringLiteral("-c") << QStringLiteral("copy") << QStringLiteral("-dn")
              << QStringLiteral("-sn") << QStringLiteral("-f") << QStringLiteral("matroska")
              << QStringLiteral("-y") << output.stagingPath();
    FFmpegOutputExpectation expectation;
    expectation.video = true;
    expectation.audio = m_hasAudio;
    expectation.durationMs = m_mediaLengthMs;
    // Named first: g++ 12 destroys a lambda temporary handed to a coroutine twice.
    const FFmpegStatisticsCallback noStatistics;
    const std::function<void(FFmpegSessionId)> onStarted = [self](FFmpegSessionId id) {
        if (self) {
            self->m_copySession = id;
        }
    };
    auto copying = output.run(arguments, expectation, noStatistics, onStarted);
    const FFmpegOutputResult result = co_await std::move(copying);
    if (self) {
        self->m_copySession = 0;
    }
    if (!result.isCommitted()) {
        Logger::debug(QStringLiteral("[VideoController] No playable copy of ") + source +
                      QStringLiteral(": ") + result.reason);
        co_return false;
    }
    // Held and deleted with the controller (or at quit); at once when the controller is gone.
    WorkFileGuard copy(output.target());
    if (!self) {
        co_return false;
    }
    m_playableCopy = std::move(copy);
    co_return true;
}

void QtVideoController::reportPlaybackError(const QString& error) {
    // The first description stands: what follows a broken stream is usually its echo.
    if (!m_errorDescription.isEmpty()) {
        return;
    }
    m_errorDescription = error;
    Q_EMIT changed();
}

void QtVideoController::finishInitialize(const QString& error) {
    // One answer per attempt: a later error of the same attempt is not reported again.
    if (!m_initializing || m_attemptAnswered) {
        return;
    }
    m_attemptAnswered = true;
    m_initializing = false;
    m_initialized = error.isEmpty();
    m_lastError = error;
    if (!m_initialized) {
        m_player->stop();
    }
    Q_EMIT initializeFinished(error);
    Q_EMIT changed();
}

void QtVideoController::startAttempt(const QUrl& source) {
    ++m_attempt;
    m_initializing = true;
    m_attemptAnswered = false;
    m_pictureOverdue = false;
    m_lastError.clear();
    m_frame = QVideoFrame();
    m_player->setSource(source);
    // Paused, the pipeline prerolls and hands the sink its first frame without playing. Playing
    // and pausing again on that frame raced the preroll: the pipeline could stall for good on
    // the next play.
    m_player->pause();
}

QCoro::Task<> QtVideoController::awaitFirstPicture() {
    QPointer<QtVideoController> self(this);
    if (!m_attemptAnswered && !m_pictureOverdue) {
        const auto answer =
            co_await nextEmission(this, &QtVideoController::initializeFinished, std::chrono::seconds(20));
        if (!self) {
            co_return;
        }
        if (!answer.has_value()) {
            finishInitialize(QStringLiteral("timed out opening ") +
                             (m_network ? shownUrl(m_filePath) : m_filePath));
        }
    }
    if (m_initializing && m_pictureOverdue) {
        // Loaded, but the paused pipeline holds no picture (GStreamer prerolls none over an
        // MP4's leading gap); it plays all the same. The first picture comes from ffmpeg.
        auto decoding = decodePoster();
        const QVideoFrame poster = co_await std::move(decoding);
        if (!self) {
            co_return;
        }
        if (m_initializing) {
            if (poster.isValid()) {
                m_frame = poster;
                Q_EMIT frameChanged();
                finishInitialize(QString());
            } else {
                finishInitialize(QStringLiteral("no picture in ") + m_filePath);
            }
        }
    }
}

QCoro::Task<> QtVideoController::initialize() {
    if (m_initialized) {
        co_return;
    }
    QUrl source;
    if (m_network) {
        // Only web streams go to the player: never a local file, a pipe or a custom scheme.
        if (!isFetchableUrl(m_filePath)) {
            throw AppException(QStringLiteral("Not an http or https URL: ") + shownUrl(m_filePath));
        }
        source = QUrl(m_filePath);
    } else {
        if (!QFileInfo::exists(m_filePath)) {
            throw AppException(QStringLiteral("No file at ") + m_filePath);
        }
        source = QUrl::fromLocalFile(m_filePath);
    }
    QPointer<QtVideoController> self(this);
    startAttempt(source);
    if (!m_network) {
        // Read while the player opens: its first picture may come first, turned by the player.
        auto reading = readSource();
        co_await std::move(reading);
        if (!self) {
            co_return;
        }
        if (m_stream && m_frame.isValid()) {
            takeFrame(m_frame);
        }
    }
    if (m_playerSkipsMedia && !m_attemptAnswered) {
        // The player is bound to refuse it (and may take long to say so): not waited for.
        finishInitialize(QStringLiteral("its media begin too late for the player"));
    } else {
        auto waiting = awaitFirstPicture();
        co_await std::move(waiting);
        if (!self) {
            co_return;
        }
    }
    if (!m_lastError.isEmpty() && m_startOffsetMs > 0) {
        // FFmpeg reads the picture, the player refused an MP4 that starts late: it plays a copy
        // that begins at the media's start instead (made once; a second try plays the same
        // copy). Other containers start the player's clock at their first packet: a copy of
        // them would be refused as they were.
        const QString refusal = m_lastError;
        Logger::debug(QStringLiteral("[VideoController] Not played as it is: ") + m_filePath +
                      QStringLiteral(" (") + refusal + QStringLiteral("); playing a copy from its start"));
        bool copied = !m_playableCopy.path().isEmpty();
        if (!copied) {
            auto copying = makePlayableCopy();
            copied = co_await std::move(copying);
            if (!self) {
                co_return;
            }
        }
        if (copied) {
            // A player of its own: the refused pipeline may still be winding down on the
            // first one's thread, and nothing of it may reach this attempt.
            m_player->disconnect(this);
            delete m_player;
            attachPlayer();
            // The copy's clock begins at the media's start.
            m_startOffsetMs = 0;
            startAttempt(QUrl::fromLocalFile(m_playableCopy.path()));
            auto retrying = awaitFirstPicture();
            co_await std::move(retrying);
            if (!self) {
                co_return;
            }
        } else {
            m_lastError = refusal;
        }
    }
    if (!m_lastError.isEmpty()) {
        throw AppException(m_lastError);
    }
}

bool QtVideoController::isPlaying() const {
    return !m_initializing && m_player->playbackState() == QMediaPlayer::PlayingState;
}

double QtVideoController::aspectRatio() const {
    const QSize size = videoSize();
    if (size.isEmpty()) {
        return 1.0;
    }
    return double(size.width()) / size.height();
}

qint64 QtVideoController::positionMs() const {
    return std::max<qint64>(0, m_player->position() - m_startOffsetMs);
}

qint64 QtVideoController::durationMs() const {
    const qint64 duration = m_player->duration();
    return duration > m_startOffsetMs ? duration - m_startOffsetMs : duration;
}

QCoro::Task<> QtVideoController::play() {
    if (!m_initialized) {
        co_return;
    }
    if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia) {
        m_player->setPosition(m_startOffsetMs);
    }
    m_player->play();
    co_return;
}

QCoro::Task<> QtVideoController::pause() {
    m_player->pause();
    co_return;
}

QCoro::Task<> QtVideoController::seekTo(qint64 positionMs) {
    m_player->setPosition(std::max<qint64>(positionMs, 0) + m_startOffsetMs);
    co_return;
}

void QtVideoController::setVolume(double volume) {
    m_player->setVolume(float(std::clamp(volume, 0.0, 1.0)));
}

QSize QtVideoController::videoSize() const {
    if (m_stream && m_stream->width > 0 && m_stream->height > 0) {
        return m_stream->shownSize();
    }
    if (!m_frame.isValid()) {
        return QSize();
    }
    const int rotation = displayRotation();
    return rotation == 90 || rotation == 270 ? m_frame.size().transposed() : m_frame.size();
}

int QtVideoController::displayRotation() const {
    if (m_stream) {
        return m_stream->rotation;
    }
    // GStreamer's demuxer reads the track's matrix into an orientation tag, which Qt hands on
    // as every frame's rotation angle (the frame's size stays the stored one).
    return m_frame.isValid() ? int(m_frame.rotationAngle()) : 0;
}

bool QtVideoController::displayMirrored() const {
    return m_stream ? m_stream->mirrored : m_frame.isValid() && m_frame.mirrored();
}
