#pragma once

#include <QString>
#include <QStringList>

// The identity of the cloud project the app reports to. apiKey, appId, messagingSenderId and
// projectId are required; an app without them is not configured and does not start.
struct CloudAppOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString storageBucket;
    QString bundleId;

    // Names of the required fields that are empty or blank.
    QStringList missingFields() const;
    bool isConfigured() const { return missingFields().isEmpty(); }

    bool operator==(const CloudAppOptions&) const = default;
};
