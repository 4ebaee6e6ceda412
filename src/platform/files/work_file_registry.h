#pragma once

#include <QString>

// The half-made files of the runs in progress: staged FFmpeg outputs, overlay images and the
// like. A run registers each one while it may exist and removes it itself when it ends; what
// is still registered when the application quits (a kill, Ctrl+C or the session's end stop
// the event loop before the runs can finish) is deleted then, after the FFmpeg sessions have
// been ended. What a hard kill leaves, the next start sweeps (StaleWorkFiles).
//
// A registered file is held (WorkFileLocks) while it is registered, so the start of another
// instance sharing the folders leaves it alone.
class WorkFileRegistry {
public:
    // Registers `path` and holds the file when it exists.
    static void add(const QString& path);
    // Forgets `path` and lets go of it; the file stays.
    static void remove(const QString& path);
    static bool contains(const QString& path);
    // Deletes every registered file and forgets them. Runs at quit; tests call it directly.
    static void deleteAll();
};

// Registers a path for its own lifetime and deletes the file when it ends (the path may be
// handed over with release()).
class WorkFileGuard {
public:
    WorkFileGuard() = default;
    explicit WorkFileGuard(QString path);
    ~WorkFileGuard();
    WorkFileGuard(const WorkFileGuard&) = delete;
    WorkFileGuard& operator=(const WorkFileGuard&) = delete;
    WorkFileGuard(WorkFileGuard&& other) noexcept;
    WorkFileGuard& operator=(WorkFileGuard&& other) noexcept;

    const QString& path() const { return m_path; }
    // Deletes the file now (it stays unregistered).
    void dispose();
    // Keeps the file: the guard no longer deletes it.
    QString release();

private:
    QString m_path;
};
