/*
 * Fake video controllers and audio preview players, tracked through function-local statics that
 * every test in the process shares. A video controller adds itself to alive() for as long as it
 * exists and bumps created(). Its initialize checks the static failingPaths and pendingPaths lists
 * to fail at once, to wait for resolveInitialize, or to open immediately. The audio player keeps
 * only counters, loads any existing file with a fixed duration, and reports each change through
 * its signals. Nothing in this file resets the statics between tests.
 */
#include "fake_media_players.h"

#include <QFileInfo>
#include <QPointer>

#include "platform/core/app_exception.h"
#include "platform/core/next_emission.h"

FakeVideoController::FakeVideoController(QString path, QObject* parent)
    : VideoController(parent), m_path(std::move(path)) {
    // Adding here and removing in the destructor keeps alive() equal to the controllers that exist
    // now, in creation order.
    alive().append(this);
    ++created();
}

FakeVideoController::~FakeVideoController() {
    alive().removeAll(this);
}

// Hands these fakes to the code under test, so every controller it opens is counted and listed.
VideoControllerFactory FakeVideoController::factory() {
    return [](const QString& path) { return std::make_unique<FakeVideoController>(path); };
}

QList<FakeVideoController*>& FakeVideoController::alive() {
    static QList<FakeVideoController*> list;
    return list;
}

QStringList& FakeVideoController::failingPaths() {
    static QStringList paths;
    return paths;
}

int& FakeVideoController::created() {
    static int count = 0;
    return count;
}

QStringList& FakeVideoController::pendingPaths() {
    static QStringList paths;
    return paths;
}

QCoro::Task<> FakeVideoController::initialize() {
    // A path listed in both failingPaths and pendingPaths fails at once and never waits.
    if (failingPaths().contains(m_path)) {
        throw AppException(QStringLiteral("cannot open ") + m_path);
    }
    if (pendingPaths().contains(m_path)) {
        m_initializing = true;
        // The controller may be destroyed while it waits. The guard lets the coroutine notice that
        // and avoid touching freed members.
        QPointer<FakeVideoController> self(this);
        const std::optional<QString> resolved =
            co_await nextEmission(this, &FakeVideoController::initializeResolved);
        // A destroyed controller or an empty optional from nextEmission ends the task without
        // marking the controller initialized. A controller that survives still reports
        // isInitializing().
        if (!self || !resolved) {
            co_return;
        }
        m_initializing = false;
        // Non-empty text becomes the error. For example, resolveInitialize("bad codec") makes the
        // awaited initialize throw with that message.
        if (!resolved->isEmpty()) {
            throw AppException(*resolved);
        }
    }
    m_initialized = true;
    Q_EMIT changed();
    co_return;
}

QCoro::Task<> FakeVideoController::play() {
    m_playing = true;
    Q_EMIT changed();
    co_return;
}

QCoro::Task<> FakeVideoController::pause() {
    m_playing = false;
    Q_EMIT changed();
    co_return;
}

void FakeVideoController::resolveInitialize(const QString& error) {
    // Ignored unless an initialize is waiting, so an early call cannot resolve a later
    // initialization ahead of time.
    if (m_initializing) {
        Q_EMIT initializeResolved(error);
    }
}

void FakeVideoController::breakOff(const QString& description) {
    // The description is set before the signal, so listeners can read errorDescription() inside
    // their changed handler.
    m_errorDescription = description;
    m_playing = false;
    Q_EMIT changed();
}

void FakeVideoController::finish() {
    // Reaching the end looks the same as a pause to listeners: playing turns false and changed
    // fires.
    m_playing = false;
    Q_EMIT changed();
}

FakeAudioPreviewPlayer::FakeAudioPreviewPlayer(QObject* parent) : AudioPreviewPlayer(parent) {
    ++created();
    ++alive();
}

FakeAudioPreviewPlayer::~FakeAudioPreviewPlayer() {
    --alive();
}

int& FakeAudioPreviewPlayer::created() {
    static int count = 0;
    return count;
}

int& FakeAudioPreviewPlayer::alive() {
    static int count = 0;
    return count;
}

AudioPreviewPlayerFactory FakeAudioPreviewPlayer::factory() {
    return [] { return std::make_unique<FakeAudioPreviewPlayer>(); };
}

QCoro::Task<> FakeAudioPreviewPlayer::setFilePath(QString path) {
    // Only a file that exists on disk loads, so a test must create the file before previewing it.
    if (!QFileInfo::exists(path)) {
        throw AppException(QStringLiteral("No file at ") + path);
    }
    loadedPath = path;
    m_state = ProcessingState::Ready;
    // The duration is fixed at 2000 ms. bufferedPositionMs returns the same value, so the whole
    // clip counts as buffered.
    m_duration = 2000;
    Q_EMIT durationChanged(m_duration);
    Q_EMIT playerStateChanged();
    co_return;
}

void FakeAudioPreviewPlayer::play() {
    m_playing = true;
    Q_EMIT playerStateChanged();
}

void FakeAudioPreviewPlayer::pause() {
    m_playing = false;
    Q_EMIT playerStateChanged();
}

void FakeAudioPreviewPlayer::stop() {
    // stops lets tests tell a stop from a pause. Unlike pause, a stop also rewinds the position to
    // 0.
    ++stops;
    m_playing = false;
    m_position = 0;
    Q_EMIT playerStateChanged();
}

void FakeAudioPreviewPlayer::seek(qint64 positionMs) {
    m_position = positionMs;
    Q_EMIT positionChanged(positionMs);
}
