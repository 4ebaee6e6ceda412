/*
 * Lists the required option fields that are empty or only whitespace, in the fixed order apiKey,
 * appId, messagingSenderId, projectId. storageBucket and bundleId are never checked.
 */
#include "platform/cloud/cloud_app_options.h"

QStringList CloudAppOptions::missingFields() const {
    QStringList missing;
    const auto check = [&missing](const QString& value, const char* name) {
        if (value.trimmed().isEmpty()) {
            missing << QLatin1String(name);
        }
    };
    check(apiKey, "apiKey");
    check(appId, "appId");
    check(messagingSenderId, "messagingSenderId");
    check(projectId, "projectId");
    return missing;
}
