#pragma once

#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

// Key-value preferences. Reads and writes may throw AppException when the store cannot be
// read or written; callers that must carry on catch it.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    // An invalid QVariant when the key is absent.
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;

    bool contains(const QString& key) const { return value(key).isValid(); }
    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;

    // The process-wide store; wiring installs the real one, tests install a fake.
    static PreferenceStore& instance();
    static void setInstance(std::shared_ptr<PreferenceStore> store);
};
