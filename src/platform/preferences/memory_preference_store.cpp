/*
 * Stores values in a hash and can be switched to throw AppException on reads or writes. The
 * failure check comes first, so only successful setValue and remove calls raise writeCount.
 */
#include "platform/preferences/memory_preference_store.h"

#include "platform/core/app_exception.h"

QVariant MemoryPreferenceStore::value(const QString& key) const {
    if (m_failReads) {
        throw AppException(QStringLiteral("preference read failed"));
    }
    // A missing key gives an invalid QVariant, which the typed getters report as nullopt.
    return m_values.value(key);
}

void MemoryPreferenceStore::setValue(const QString& key, const QVariant& value) {
    if (m_failWrites) {
        throw AppException(QStringLiteral("preference write failed"));
    }
    ++m_writes;
    m_values.insert(key, value);
}

void MemoryPreferenceStore::remove(const QString& key) {
    if (m_failWrites) {
        throw AppException(QStringLiteral("preference write failed"));
    }
    ++m_writes;
    m_values.remove(key);
}
