/*
 * Declares the INI-file preference store: the two constructors choose the file, the three
 * overrides implement PreferenceStore, and a private commit flushes each change to disk.
 */
#pragma once

#include <QSettings>
#include <memory>

#include "platform/preferences/preference_store.h"

// Preferences in an INI file (by default <config>/Klipvane/preferences.ini).
class SettingsPreferenceStore : public PreferenceStore {
public:
    SettingsPreferenceStore();
    explicit SettingsPreferenceStore(const QString& filePath);

    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

private:
    void commit();
    std::unique_ptr<QSettings> m_settings;
};
