/*
 * Saves and loads the client's state as one JSON object: the fetched and active maps, the pending
 * flag, the last status by name, two times as epoch milliseconds and the throttle count. Saving
 * goes through QSaveFile, so a failed write leaves the previous file whole. Loading falls back to
 * the state's default for each field it cannot read.
 */
#include "platform/cloud/remote_config_store.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "platform/logging/logger.h"

namespace {
QJsonObject toJson(const QHash<QString, QString>& values) {
    QJsonObject object;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        object.insert(it.key(), it.value());
    }
    return object;
}

QHash<QString, QString> fromJson(const QJsonValue& value) {
    QHash<QString, QString> values;
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // Only string values are kept, so a number, boolean or nested value under a key is dropped
        // without notice.
        if (it.value().isString()) {
            values.insert(it.key(), it.value().toString());
        }
    }
    return values;
}

QJsonValue timeToJson(const QDateTime& time) {
    // An invalid time is written as JSON null, which timeFromJson reads back as an invalid
    // QDateTime.
    return time.isValid() ? QJsonValue(time.toMSecsSinceEpoch()) : QJsonValue();
}

QDateTime timeFromJson(const QJsonValue& value) {
    // JSON numbers are doubles, which hold whole millisecond counts exactly up to 2^53.
    return value.isDouble() ? QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(value.toDouble()))
                            : QDateTime();
}

RemoteConfigFetchStatus statusFromName(const QString& name) {
    // noFetchYet is not tried because any unknown, missing or "noFetchYet" name reaches the
    // fallback below with the same result.
    for (auto status : {RemoteConfigFetchStatus::success, RemoteConfigFetchStatus::failure,
                        RemoteConfigFetchStatus::throttle}) {
        if (remoteConfigFetchStatusName(status) == name) {
            return status;
        }
    }
    return RemoteConfigFetchStatus::noFetchYet;
}
}  // namespace

RemoteConfigState RemoteConfigStore::load() const {
    RemoteConfigState state;
    QFile file(m_filePath);
    // A malformed file still opens and parses to an empty object, which likewise yields the
    // default of each field.
    if (!file.open(QIODevice::ReadOnly)) {
        return state;
    }
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    state.fetched = fromJson(object.value(QLatin1String("fetched")));
    state.fetchedPending = object.value(QLatin1String("fetchedPending")).toBool();
    state.active = fromJson(object.value(QLatin1String("active")));
    state.lastFetchStatus = statusFromName(object.value(QLatin1String("lastFetchStatus")).toString());
    state.lastSuccessfulFetch = timeFromJson(object.value(QLatin1String("lastSuccessfulFetch")));
    state.throttleEnd = timeFromJson(object.value(QLatin1String("throttleEnd")));
    state.throttleCount = object.value(QLatin1String("throttleCount")).toInt();
    return state;
}

bool RemoteConfigStore::save(const RemoteConfigState& state) const {
    QJsonObject object;
    object.insert(QLatin1String("fetched"), toJson(state.fetched));
    object.insert(QLatin1String("fetchedPending"), state.fetchedPending);
    object.insert(QLatin1String("active"), toJson(state.active));
    object.insert(QLatin1String("lastFetchStatus"), remoteConfigFetchStatusName(state.lastFetchStatus));
    object.insert(QLatin1String("lastSuccessfulFetch"), timeToJson(state.lastSuccessfulFetch));
    object.insert(QLatin1String("throttleEnd"), timeToJson(state.throttleEnd));
    object.insert(QLatin1String("throttleCount"), state.throttleCount);
    QSaveFile file(m_filePath);
    // The first step that fails skips the rest, and QSaveFile replaces the file only on commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0 ||
        !file.commit()) {
        Logger::error(QStringLiteral("⚠️ [CloudRemoteConfig] Cannot store the remote configuration: ") +
                      file.errorString());
        return false;
    }
    return true;
}
