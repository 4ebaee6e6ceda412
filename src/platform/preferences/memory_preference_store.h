#pragma once

#include <QHash>

#include "platform/preferences/preference_store.h"

// In-memory preferences for tests and trial runs; can be told to fail reads or writes.
class MemoryPreferenceStore : public PreferenceStore {
public:
    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

    void setFailReads(bool fail) { m_failReads = fail; }
    void setFailWrites(bool fail) { m_failWrites = fail; }
    int writeCount() const { return m_writes; }
    const QHash<QString, QVariant>& values() const { return m_values; }

private:
    QHash<QString, QVariant> m_values;
    bool m_failReads = false;
    bool m_failWrites = false;
    int m_writes = 0;
};
