/*
 * Gives the two enums their text names, reads a value's text as a boolean, and builds
 * fetchAndActivate from the two virtual steps.
 */
#include "platform/cloud/remote_config_client.h"

QString remoteConfigValueSourceName(RemoteConfigValueSource source) {
    switch (source) {
        case RemoteConfigValueSource::valueStatic:
            return QStringLiteral("valueStatic");
        case RemoteConfigValueSource::valueDefault:
            return QStringLiteral("valueDefault");
        case RemoteConfigValueSource::valueRemote:
            return QStringLiteral("valueRemote");
    }
    // Reached only for a value outside the listed enumerators, which then gets the empty name.
    return {};
}

QString remoteConfigFetchStatusName(RemoteConfigFetchStatus status) {
    switch (status) {
        case RemoteConfigFetchStatus::noFetchYet:
            return QStringLiteral("noFetchYet");
        case RemoteConfigFetchStatus::success:
            return QStringLiteral("success");
        case RemoteConfigFetchStatus::failure:
            return QStringLiteral("failure");
        case RemoteConfigFetchStatus::throttle:
            return QStringLiteral("throttle");
    }
    return {};
}

bool RemoteConfigValue::asBool() const {
    // Trimming and lower-casing first makes " Yes " true, while "2" or an empty text are false.
    const QString text = m_text.trimmed().toLower();
    return text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes") ||
           text == QLatin1String("y") || text == QLatin1String("on");
}

QCoro::Task<bool> RemoteConfigClient::fetchAndActivate() {
    // A throwing fetch skips activation, so the exception reaches the caller and nothing is
    // activated.
    co_await fetch();
    co_return co_await activate();
}
