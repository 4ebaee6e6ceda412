#include "platform/media/qt_audio_preview_player.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include "platform/core/app_exception.h"
#include "platform/core/next_emission.h"
#include "platform/media/threaded_media_player.h"

QtAudioPreviewPlayer::QtAudioPreviewPlayer(QObject* parent) : AudioPreviewPlayer(parent) {
    // Nothing of the media stack exists until the first file is set.
    m_player = new ThreadedMediaPlayer(false, this);
    connect(m_player, &ThreadedMediaPlayer::playbackStateChanged, this,
            [this] { Q_EMIT playerStateChanged(); });
    connect(m_player, &ThreadedMediaPlayer::positionChanged, this,
            [this](qint64 ms) { Q_EMIT positionChanged(ms); });
    connect(m_player, &ThreadedMediaPlayer::durationChanged, this, [this](qint64 ms) {
        if (ms > 0) {
            Q_EMIT durationChanged(ms);
        }
    });
    connect(m_player, &ThreadedMediaPlayer::bufferProgressChanged, this,
            [this] { Q_EMIT bufferedPositionChanged(bufferedPositionMs()); });
    connect(m_player, &ThreadedMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                Q_EMIT playerStateChanged();
                if (!m_loading) {
                    return;
                }
                if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
                    m_loading = false;
                    Q_EMIT bufferedPositionChanged(bufferedPositionMs());
                    Q_EMIT loadFinished(QString());
                } else if (status == QMediaPlayer::InvalidMedia) {
                    m_loading = false;
                    m_loadError = m_player->errorString().isEmpty() ? QStringLiteral("invalid media")
                                                                    : m_player->errorString();
                    Q_EMIT loadFinished(m_loadError);
                }
            });
    connect(m_player, &ThreadedMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& text) {
                const QString error = text.isEmpty() ? QStringLiteral("playback error") : text;
                if (m_loading) {
                    m_loading = false;
                    m_loadError = error;
                    Q_EMIT loadFinished(m_loadError);
                } else {
                    Q_EMIT playbackFailed(error);
                }
            });
}

// The player stops and goes away on its own thread.
QtAudioPreviewPlayer::~QtAudioPreviewPlayer() = default;

AudioPreviewPlayerFactory QtAudioPreviewPlayer::factory() {
    return [] { return std::make_unique<QtAudioPreviewPlayer>(); };
}

QCoro::Task<> QtAudioPreviewPlayer::setFilePath(QString path) {
    if (!QFileInfo::exists(path)) {
        throw AppException(QStringLiteral("No file at ") + path);
    }
    QPointer<QtAudioPreviewPlayer> self(this);
    m_loading = true;
    m_loadError.clear();
    m_player->setSource(QUrl::fromLocalFile(path));
    if (m_loading) {
        const auto answer =
            co_await nextEmission(this, &QtAudioPreviewPlayer::loadFinished, std::chrono::seconds(20));
        if (!self) {
            co_return;
        }
        if (!answer.has_value()) {
            m_loading = false;
            m_loadError = QStringLiteral("timed out opening ") + path;
        }
    }
    if (!m_loadError.isEmpty()) {
        throw AppException(m_loadError);
    }
}

void QtAudioPreviewPlayer::play() {
    m_player->play();
}

void QtAudioPreviewPlayer::pause() {
    m_player->pause();
}

void QtAudioPreviewPlayer::stop() {
    m_player->stop();
}

void QtAudioPreviewPlayer::seek(qint64 positionMs) {
    m_player->setPosition(positionMs);
}

bool QtAudioPreviewPlayer::isPlaying() const {
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

AudioPreviewPlayer::ProcessingState QtAudioPreviewPlayer::processingState() const {
    switch (m_player->mediaStatus()) {
        case QMediaPlayer::LoadingMedia:
        case QMediaPlayer::StalledMedia:
        case QMediaPlayer::BufferingMedia:
            return ProcessingState::Loading;
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferedMedia:
            return ProcessingState::Ready;
        case QMediaPlayer::EndOfMedia:
            return ProcessingState::Completed;
        default:
            return ProcessingState::Idle;
    }
}

qint64 QtAudioPreviewPlayer::positionMs() const {
    return m_player->position();
}

qint64 QtAudioPreviewPlayer::bufferedPositionMs() const {
    // A local file is there in full once loaded.
    return m_player->mediaStatus() == QMediaPlayer::NoMedia ? 0 : m_player->duration();
}

qint64 QtAudioPreviewPlayer::durationMs() const {
    return m_player->duration();
}
