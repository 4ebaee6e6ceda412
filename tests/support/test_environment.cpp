/*
 * Points HOME and the XDG folders at subfolders of a temporary folder and installs an in-memory
 * preference store as the process-wide one; the destructor undoes both. setVariable() records each
 * variable's earlier value, or that it was unset, the first time the variable is touched. This
 * lets the destructor put back exactly what the process had before, removing variables that did
 * not exist.
 */
#include "support/test_environment.h"

#include <QDir>
#include <QFile>

#include "infrastructure/database/database_helper.h"
#include "platform/preferences/memory_preference_store.h"

TestEnvironment::TestEnvironment() : m_preferences(std::make_shared<MemoryPreferenceStore>()) {
    const QString base = m_dir.path();
    for (const char* sub : {"home", "data", "config", "cache", "runtime"}) {
        QDir().mkpath(base + QLatin1Char('/') + QLatin1String(sub));
    }
    // Only the owner may use the runtime folder, which is the mode the XDG base directory
    // specification requires of XDG_RUNTIME_DIR.
    QFile::setPermissions(base + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setVariable("HOME", base + QStringLiteral("/home"));
    setVariable("XDG_DATA_HOME", base + QStringLiteral("/data"));
    setVariable("XDG_CONFIG_HOME", base + QStringLiteral("/config"));
    setVariable("XDG_CACHE_HOME", base + QStringLiteral("/cache"));
    setVariable("XDG_RUNTIME_DIR", base + QStringLiteral("/runtime"));
    PreferenceStore::setInstance(m_preferences);
}

TestEnvironment::~TestEnvironment() {
    // The process-wide database may have been opened inside this home.
    DatabaseHelper::instance().closeBlocking();
    // Cleared before the variables are restored and before the temporary folder is removed, so
    // later code stops reaching this test's in-memory store.
    PreferenceStore::setInstance(nullptr);
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
        if (it.value()) {
            qputenv(it.key().constData(), *it.value());
        } else {
            qunsetenv(it.key().constData());
        }
    }
}

QString TestEnvironment::home() const {
    return m_dir.path() + QStringLiteral("/home");
}

void TestEnvironment::setVariable(const char* name, const QString& value) {
    // Only the first value is saved. Saving again on a second call would store this object's own
    // value, and the destructor would then restore that value instead of the original.
    if (!m_saved.contains(name)) {
        m_saved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    qputenv(name, value.toUtf8());
}
