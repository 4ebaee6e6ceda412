/*
 * MediaPlayerCore owns the real QMediaPlayer, its QAudioOutput and, for video, a QVideoSink, all
 * on a worker thread. ThreadedMediaPlayer stays on the caller's thread: it starts that thread on
 * the first setSource, queues every command to the core, and mirrors state from the core's
 * reports. Each report carries the source generation that was current when it fired, so reports
 * from an earlier source are dropped. play, pause and stop set the mirrored state at once and
 * count themselves in flight; the player's own state reports are ignored until each of those
 * commands has answered through commandApplied. Destruction queues shutdown, and the finished
 * thread then deletes itself, trims malloc arenas and lowers the running count.
 */
#include "platform/media/threaded_media_player.h"

#include <QAudioOutput>
#include <QThread>
#include <QTimer>
#include <QVideoSink>
#include <atomic>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/logging/logger.h"
#include "platform/media/media_player_core.h"

namespace {
// Raised on the UI thread in ensureStarted and lowered on each finishing thread, hence atomic.
std::atomic<int> g_runningThreads{0};

// A player's thread and GStreamer's streaming threads allocate from malloc arenas of their own;
// what they freed stays resident there (some 8 MB per editor opened and left, measured) until
// the arenas are trimmed. Runs on the ending thread, off the UI thread.
void returnFreedMemory() {
#ifdef __GLIBC__
    // A pad of 0 keeps no extra slack at the top of the heap when memory is handed back.
    malloc_trim(0);
#endif
}
}  // namespace

// Runs on the core's thread because open() calls it there; later calls return at once. The volume
// stored before creation is applied here. Every player signal is re-emitted tagged with
// m_generation, which is read atomically because the sink's lambda may run on a streaming thread.
void MediaPlayerCore::create() {
    if (m_player) {
        return;
    }
    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    m_audio->setVolume(m_volume);
    m_player->setAudioOutput(m_audio);
    if (m_withVideo) {
        m_sink = new QVideoSink(this);
        m_player->setVideoSink(m_sink);
        // The sink may call from GStreamer's streaming thread: report straight from there.
        connect(
            m_sink, &QVideoSink::videoFrameChanged, this,
            [this](const QVideoFrame& frame) { Q_EMIT frameReported(m_generation.load(), frame); },
            Qt::DirectConnection);
    }
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        Q_EMIT playbackStateReported(m_generation.load(), int(state));
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        // The duration is sent with each status, so the mirror also learns a duration that is
        // known by the time the media has loaded.
        Q_EMIT mediaStatusReported(m_generation.load(), int(status), m_player->duration());
    });
    connect(m_player, &QMediaPlayer::positionChanged, this,
            [this](qint64 ms) { Q_EMIT positionReported(m_generation.load(), ms); });
    connect(m_player, &QMediaPlayer::durationChanged, this,
            [this](qint64 ms) { Q_EMIT durationReported(m_generation.load(), ms); });
    connect(m_player, &QMediaPlayer::bufferProgressChanged, this,
            [this](float progress) { Q_EMIT bufferProgressReported(m_generation.load(), progress); });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& text) {
                Q_EMIT errorReported(m_generation.load(), int(error), text);
            });
}

// The player is stopped before the new generation is stored, so reports the stop emits before the
// store carry the old generation; the mirror already ignores that generation because setSource
// raised its own first.
void MediaPlayerCore::open(quint64 generation, const QUrl& source) {
    create();
    m_player->stop();
    m_generation.store(generation);
    if (m_player->source() == source) {
        // The same file again loads afresh (the player ignores an unchanged source).
        m_player->setSource(QUrl());
    }
    m_player->setSource(source);
}

// commandApplied is emitted even when no player exists, so every command the mirror counted is
// answered; with no player the answer is Stopped.
void MediaPlayerCore::play() {
    if (m_player) {
        m_player->play();
    }
    Q_EMIT commandApplied(m_player ? int(m_player->playbackState()) : int(QMediaPlayer::StoppedState));
}

void MediaPlayerCore::pause() {
    if (m_player) {
        m_player->pause();
    }
    Q_EMIT commandApplied(m_player ? int(m_player->playbackState()) : int(QMediaPlayer::StoppedState));
}

void MediaPlayerCore::stop() {
    if (m_player) {
        m_player->stop();
    }
    Q_EMIT commandApplied(int(QMediaPlayer::StoppedState));
}

void MediaPlayerCore::setPosition(qint64 ms) {
    if (m_player) {
        m_player->setPosition(ms);
    }
}

void MediaPlayerCore::setVolume(float volume) {
    m_volume = volume;
    if (m_audio) {
        m_audio->setVolume(volume);
    }
}

// disconnect() cuts every signal of the core, so no report reaches the mirror after this. The
// player goes before the sink and audio output it refers to. After quit, QThread::finished runs
// the cleanup wired in ensureStarted.
void MediaPlayerCore::shutdown() {
    disconnect();
    if (m_player) {
        // Stopped and without a source first, so the pipeline is down before its parts go.
        m_player->stop();
        m_player->setSource(QUrl());
        delete m_player;
        m_player = nullptr;
    }
    delete m_sink;
    m_sink = nullptr;
    delete m_audio;
    m_audio = nullptr;
    deleteLater();
    thread()->quit();
}

ThreadedMediaPlayer::ThreadedMediaPlayer(bool withVideo, QObject* parent)
    : QObject(parent), m_withVideo(withVideo) {}

// With no thread, nothing was ever created. Core and thread are copied to locals because this
// object is gone when the queued call runs. The timer's context is the QThread object, which lives
// on this thread: if the thread has finished and been deleted first, the timer goes with it, so
// the error is logged only for a thread still running after kShutdownLimitMs (10 s).
ThreadedMediaPlayer::~ThreadedMediaPlayer() {
    if (!m_thread) {
        return;
    }
    MediaPlayerCore* core = m_core;
    QThread* thread = m_thread;
    QMetaObject::invokeMethod(
        core, [core] { core->shutdown(); }, Qt::QueuedConnection);
    // Nothing waits for the thread; a backend that hangs costs that thread only.
    QTimer::singleShot(kShutdownLimitMs, thread, [thread] {
        if (thread->isRunning()) {
            Logger::error(QStringLiteral("⚠️ [Media] A player did not shut down within %1 s; left behind")
                              .arg(kShutdownLimitMs / 1000));
        }
    });
}

int ThreadedMediaPlayer::runningThreads() {
    return g_runningThreads.load();
}

// Reached from setSource only, so play, pause and the others stay no-ops until a source was given.
// The thread has no parent and outlives this object. The DirectConnection cleanup runs on the
// finishing thread itself.
void ThreadedMediaPlayer::ensureStarted() {
    if (m_thread) {
        return;
    }
    m_thread = new QThread();
    m_thread->setObjectName(QStringLiteral("media player"));
    m_core = new MediaPlayerCore(m_withVideo);
    m_core->setVolume(m_volume);
    m_core->moveToThread(m_thread);
    ++g_runningThreads;
    connect(
        m_thread, &QThread::finished, m_thread,
        [] {
            returnFreedMemory();
            --g_runningThreads;
        },
        Qt::DirectConnection);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);

    // This compares against m_sourceGeneration when each report arrives, not when the lambda was
    // made, so a later setSource takes effect at once.
    auto current = [this](quint64 generation) { return generation == m_sourceGeneration; };
    // While commands are on their way, the state they ask for stands; reports of the states
    // before them would only flicker.
    connect(m_core, &MediaPlayerCore::playbackStateReported, this, [this, current](quint64 gen, int state) {
        if (current(gen) && m_commandsInFlight == 0) {
            setPlaybackState(QMediaPlayer::PlaybackState(state));
        }
    });
    // This reply carries no generation and counts down regardless of source. For example, play
    // then pause gives a count of 2: play's reply brings it to 1 and changes nothing, pause's
    // reply brings it to 0 and applies the player's actual state.
    connect(m_core, &MediaPlayerCore::commandApplied, this, [this](int state) {
        // The check keeps the count from going below zero.
        if (m_commandsInFlight > 0 && --m_commandsInFlight == 0) {
            setPlaybackState(QMediaPlayer::PlaybackState(state));
        }
    });
    connect(m_core, &MediaPlayerCore::mediaStatusReported, this,
            [this, current](quint64 gen, int status, qint64 duration) {
                if (!current(gen)) {
                    return;
                }
                m_mediaStatus = QMediaPlayer::MediaStatus(status);
                // A duration of zero or less leaves the known one in place.
                if (duration > 0 && duration != m_duration) {
                    m_duration = duration;
                    Q_EMIT durationChanged(duration);
                }
                // End of media forces Stopped even while commands are in flight.
                if (m_mediaStatus == QMediaPlayer::EndOfMedia) {
                    setPlaybackState(QMediaPlayer::StoppedState);
                }
                Q_EMIT mediaStatusChanged(m_mediaStatus);
            });
    connect(m_core, &MediaPlayerCore::positionReported, this, [this, current](quint64 gen, qint64 ms) {
        if (current(gen) && ms != m_position) {
            m_position = ms;
            Q_EMIT positionChanged(ms);
        }
    });
    connect(m_core, &MediaPlayerCore::durationReported, this, [this, current](quint64 gen, qint64 ms) {
        if (current(gen) && ms != m_duration) {
            m_duration = ms;
            Q_EMIT durationChanged(ms);
        }
    });
    connect(m_core, &MediaPlayerCore::bufferProgressReported, this, [this, current](quint64 gen, float p) {
        if (current(gen)) {
            Q_EMIT bufferProgressChanged(p);
        }
    });
    connect(m_core, &MediaPlayerCore::errorReported, this,
            [this, current](quint64 gen, int error, const QString& text) {
                // NoError reports are skipped, so m_errorString keeps the last real error until
                // setSource clears it.
                if (!current(gen) || error == QMediaPlayer::NoError) {
                    return;
                }
                m_errorString = text;
                Q_EMIT errorOccurred(QMediaPlayer::Error(error), text);
            });
    connect(m_core, &MediaPlayerCore::frameReported, this,
            [this, current](quint64 gen, const QVideoFrame& frame) {
                // The core lives on another thread, so this connection is queued and frames arrive
                // on this object's thread.
                if (current(gen)) {
                    Q_EMIT videoFrameChanged(frame);
                }
            });
    m_thread->start();
}

void ThreadedMediaPlayer::setPlaybackState(QMediaPlayer::PlaybackState state) {
    if (state == m_playbackState) {
        return;
    }
    m_playbackState = state;
    Q_EMIT playbackStateChanged(state);
}

// The generation is raised before the open is queued, so any report still queued from the previous
// source is dropped on arrival. The mirror resets at once: position and duration become 0, and the
// status becomes LoadingMedia, or NoMedia for an empty URL.
void ThreadedMediaPlayer::setSource(const QUrl& source) {
    ensureStarted();
    const quint64 generation = ++m_sourceGeneration;
    m_errorString.clear();
    m_position = 0;
    m_duration = 0;
    m_mediaStatus = source.isEmpty() ? QMediaPlayer::NoMedia : QMediaPlayer::LoadingMedia;
    setPlaybackState(QMediaPlayer::StoppedState);
    MediaPlayerCore* core = m_core;
    QMetaObject::invokeMethod(
        core, [core, generation, source] { core->open(generation, source); }, Qt::QueuedConnection);
}

// Does nothing before the first setSource.
void ThreadedMediaPlayer::play() {
    if (!m_core) {
        return;
    }
    // Shown at once; the player's own report follows.
    setPlaybackState(QMediaPlayer::PlayingState);
    ++m_commandsInFlight;
    MediaPlayerCore* core = m_core;
    QMetaObject::invokeMethod(
        core, [core] { core->play(); }, Qt::QueuedConnection);
}

void ThreadedMediaPlayer::pause() {
    if (!m_core) {
        return;
    }
    setPlaybackState(QMediaPlayer::PausedState);
    ++m_commandsInFlight;
    MediaPlayerCore* core = m_core;
    QMetaObject::invokeMethod(
        core, [core] { core->pause(); }, Qt::QueuedConnection);
}

void ThreadedMediaPlayer::stop() {
    if (!m_core) {
        return;
    }
    setPlaybackState(QMediaPlayer::StoppedState);
    ++m_commandsInFlight;
    MediaPlayerCore* core = m_core;
    QMetaObject::invokeMethod(
        core, [core] { core->stop(); }, Qt::QueuedConnection);
}

// The position is not mirrored here; positionChanged follows from the player's report.
void ThreadedMediaPlayer::setPosition(qint64 ms) {
    if (!m_core) {
        return;
    }
    MediaPlayerCore* core = m_core;
    QMetaObject::invokeMethod(
        core, [core, ms] { core->setPosition(ms); }, Qt::QueuedConnection);
}

// Stored so ensureStarted can hand it to a core made later.
void ThreadedMediaPlayer::setVolume(float volume) {
    m_volume = volume;
    if (!m_core) {
        return;
    }
    MediaPlayerCore* core = m_core;
    QMetaObject::invokeMethod(
        core, [core, volume] { core->setVolume(volume); }, Qt::QueuedConnection);
}
