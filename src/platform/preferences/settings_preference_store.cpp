/*
 * Keeps preferences in a QSettings INI file. Reads throw AppException once the file has a format
 * error. Every write or removal is flushed to disk at once through commit, which throws when the
 * flush leaves an error status.
 */
#include "platform/preferences/settings_preference_store.h"

#include "platform/core/app_exception.h"
#include "platform/paths/app_paths.h"

SettingsPreferenceStore::SettingsPreferenceStore()
    : SettingsPreferenceStore(AppPaths::configDir() + QStringLiteral("/preferences.ini")) {}

SettingsPreferenceStore::SettingsPreferenceStore(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

QVariant SettingsPreferenceStore::value(const QString& key) const {
    // QSettings reports FormatError when the INI file cannot be parsed; without this check such a
    // file would simply read as empty.
    if (m_settings->status() == QSettings::FormatError) {
        throw AppException(QStringLiteral("Preferences file is unreadable: ") + m_settings->fileName());
    }
    return m_settings->value(key);
}

void SettingsPreferenceStore::setValue(const QString& key, const QVariant& value) {
    m_settings->setValue(key, value);
    commit();
}

void SettingsPreferenceStore::remove(const QString& key) {
    m_settings->remove(key);
    commit();
}

void SettingsPreferenceStore::commit() {
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        throw AppException(QStringLiteral("Cannot write preferences to ") + m_settings->fileName());
    }
}
