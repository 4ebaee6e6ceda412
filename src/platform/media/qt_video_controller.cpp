#include "platform/media/qt_video_controller.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>

#include "platform/core/app_exception.h"
#include "platform/core/next_emission.h"
#include "platform/media/threaded_media_player.h"
#include "platform/network/fetchable_url.h"

namespace {
// A stream URL as error texts show it: signed stream URLs carry their tokens in the query.
QString shownUrl(const QString& url) {
    return QUrl(url).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}
}  // namespace

QtVideoController::QtVideoController(QString filePath, QObject* parent)
    : VideoController(parent), m_filePath(std::move(filePath)) {
    // Nothing of the media stack exists until initialize() gives the player its source.
    m_player = new ThreadedMediaPlayer(true, this);
    connect(m_player, &ThreadedMediaPlayer::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (!frame.isValid()) {
            return;
        }
        m_frame = frame;
        Q_EMIT frameChanged();
        if (m_initializing) {
            // The paused pipeline has prerolled its first picture: opened.
            finishInitialize(QString());
        }
    });
    connect(m_player, &ThreadedMediaPlayer::playbackStateChanged, this, [this] { Q_EMIT changed(); });
    connect(m_player, &ThreadedMediaPlayer::positionChanged, this, [this] { Q_EMIT changed(); });
    connect(m_player, &ThreadedMediaPlayer::durationChanged, this, [this] { Q_EMIT changed(); });
    connect(m_player, &ThreadedMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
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

// The player stops and goes away on its own thread.
QtVideoController::~QtVideoController() = default;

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
    m_initializing = true;
    m_attemptAnswered = false;
    m_lastError.clear();
    QPointer<QtVideoController> self(this);
    m_player->setSource(source);
    // Paused, the pipeline prerolls and hands the sink its first frame without playing. Playing
    // and pausing again on that frame raced the preroll: the pipeline could stall for good on
    // the next play.
    m_player->pause();
    if (!m_attemptAnswered) {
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
    return m_player->position();
}

qint64 QtVideoController::durationMs() const {
    return m_player->duration();
}

QCoro::Task<> QtVideoController::play() {
    if (!m_initialized) {
        co_return;
    }
    if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia) {
        m_player->setPosition(0);
    }
    m_player->play();
    co_return;
}

QCoro::Task<> QtVideoController::pause() {
    m_player->pause();
    co_return;
}

QCoro::Task<> QtVideoController::seekTo(qint64 positionMs) {
    m_player->setPosition(std::max<qint64>(positionMs, 0));
    co_return;
}

void QtVideoController::setVolume(double volume) {
    m_player->setVolume(float(std::clamp(volume, 0.0, 1.0)));
}

QSize QtVideoController::videoSize() const {
    if (!m_frame.isValid()) {
        return QSize();
    }
    const int rotation = displayRotation();
    return rotation == 90 || rotation == 270 ? m_frame.size().transposed() : m_frame.size();
}

int QtVideoController::displayRotation() const {
    // GStreamer's demuxer reads the track's matrix into an orientation tag, which Qt hands on
    // as every frame's rotation angle (the frame's size stays the stored one).
    return m_frame.isValid() ? int(m_frame.rotationAngle()) : 0;
}
