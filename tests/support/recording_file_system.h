#pragma once

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <optional>

#include "platform/files/file_system.h"

// The real file system, recording its steps in order: "flush <file name>", "flush folder
// <folder name>", "replace <file name>", "publish <file name>", "remove <file name>" (the
// names of the targets). `failFlushWith` makes every flush fail with that error number after
// it is recorded, as a disk that reports a late write error would. Flushes run on worker
// threads, so the steps are guarded.
class RecordingFileSystem : public LocalFileSystem {
public:
    void replace(const QString& from, const QString& to) override {
        record(QStringLiteral("replace ") + QFileInfo(to).fileName());
        LocalFileSystem::replace(from, to);
    }
    void publish(const QString& from, const QString& to) override {
        record(QStringLiteral("publish ") + QFileInfo(to).fileName());
        LocalFileSystem::publish(from, to);
    }
    bool remove(const QString& path) override {
        record(QStringLiteral("remove ") + QFileInfo(path).fileName());
        return LocalFileSystem::remove(path);
    }
    void flush(const QString& path) override {
        record(QStringLiteral("flush ") + QFileInfo(path).fileName());
        failIfAsked(path);
        LocalFileSystem::flush(path);
    }
    void flushFolder(const QString& folder) override {
        record(QStringLiteral("flush folder ") + QDir(folder).dirName());
        failIfAsked(folder);
        LocalFileSystem::flushFolder(folder);
    }

    QStringList steps() const {
        QMutexLocker lock(&m_mutex);
        return m_steps;
    }
    std::optional<int> failFlushWith;

private:
    void record(const QString& step) {
        QMutexLocker lock(&m_mutex);
        m_steps << step;
    }
    void failIfAsked(const QString& path) const {
        if (failFlushWith) {
            throw FileSystemError(QStringLiteral("Cannot flush '%1'").arg(path), *failFlushWith);
        }
    }

    mutable QMutex m_mutex;
    QStringList m_steps;
};
