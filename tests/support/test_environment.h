#pragma once

#include <QByteArray>
#include <QHash>
#include <QTemporaryDir>
#include <memory>
#include <optional>

class MemoryPreferenceStore;

// An isolated home for one test: HOME and the XDG folders point into a temporary folder,
// and the process-wide preference store is an in-memory one. Everything is restored when
// it goes away.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    QString root() const { return m_dir.path(); }
    QString home() const;
    MemoryPreferenceStore& preferences() const { return *m_preferences; }

private:
    void setVariable(const char* name, const QString& value);

    QTemporaryDir m_dir;
    std::shared_ptr<MemoryPreferenceStore> m_preferences;
    QHash<QByteArray, std::optional<QByteArray>> m_saved;
};
