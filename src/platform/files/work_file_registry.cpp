#include "platform/files/work_file_registry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include "platform/files/file_system.h"
#include "platform/files/work_file_locks.h"

namespace {
QMutex g_mutex;
QSet<QString>& registered() {
    static QSet<QString> paths;
    return paths;
}

// Deleted while still held, then let go.
void deleteFile(const QString& path) {
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        FileSystem::instance().remove(path);
    }
    WorkFileLocks::release(path);
}

void installQuitCleanup() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    // aboutToQuit runs after the FFmpeg layer's own handler (connected when it was first
    // used, before any output could be registered), so no session still writes here.
    if (auto* app = QCoreApplication::instance()) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { WorkFileRegistry::deleteAll(); });
    }
    qAddPostRoutine([] { WorkFileRegistry::deleteAll(); });
}
}  // namespace

void WorkFileRegistry::add(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    QMutexLocker lock(&g_mutex);
    installQuitCleanup();
    registered().insert(path);
    // A file that exists already is held from now on; one still to be written is held by its
    // writer (WorkFileLocks::create).
    WorkFileLocks::hold(path);
}

void WorkFileRegistry::remove(const QString& path) {
    QMutexLocker lock(&g_mutex);
    registered().remove(path);
    WorkFileLocks::release(path);
}

bool WorkFileRegistry::contains(const QString& path) {
    QMutexLocker lock(&g_mutex);
    return registered().contains(path);
}

void WorkFileRegistry::deleteAll() {
    QSet<QString> paths;
    {
        QMutexLocker lock(&g_mutex);
        paths.swap(registered());
    }
    for (const QString& path : std::as_const(paths)) {
        deleteFile(path);
    }
}

WorkFileGuard::WorkFileGuard(QString path) : m_path(std::move(path)) {
    WorkFileRegistry::add(m_path);
}

WorkFileGuard::~WorkFileGuard() {
    dispose();
}

WorkFileGuard::WorkFileGuard(WorkFileGuard&& other) noexcept
    : m_path(std::exchange(other.m_path, QString())) {}

WorkFileGuard& WorkFileGuard::operator=(WorkFileGuard&& other) noexcept {
    if (this != &other) {
        dispose();
        m_path = std::exchange(other.m_path, QString());
    }
    return *this;
}

void WorkFileGuard::dispose() {
    if (m_path.isEmpty()) {
        return;
    }
    deleteFile(m_path);
    WorkFileRegistry::remove(m_path);
    m_path.clear();
}

QString WorkFileGuard::release() {
    WorkFileRegistry::remove(m_path);
    return std::exchange(m_path, QString());
}
