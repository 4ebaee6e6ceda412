#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include "platform/cloud/remote_config_client.h"

// What the remote-configuration client keeps between runs.
struct RemoteConfigState {
    QHash<QString, QString> fetched;
    bool fetchedPending = false;  // fetched values not yet activated
    QHash<QString, QString> active;
    RemoteConfigFetchStatus lastFetchStatus = RemoteConfigFetchStatus::noFetchYet;
    QDateTime lastSuccessfulFetch;  // invalid before the first one
    QDateTime throttleEnd;          // invalid when not throttled
    int throttleCount = 0;
};

// One JSON file, replaced whole on every save.
class RemoteConfigStore {
public:
    explicit RemoteConfigStore(QString filePath) : m_filePath(std::move(filePath)) {}

    // A missing or unreadable file gives the empty state.
    RemoteConfigState load() const;
    // Returns false (and logs) when the file cannot be written.
    bool save(const RemoteConfigState& state) const;

    const QString& filePath() const { return m_filePath; }

private:
    QString m_filePath;
};
