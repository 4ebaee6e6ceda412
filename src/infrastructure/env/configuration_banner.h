#pragma once

#include <QString>
#include <QStringList>

// The seven lines of the start-up banner: a 62-character frame with the flavour (upper
// case), the app name and the base URL. A value too long for its row is written whole and
// pushes the closing bar to the right.
QStringList configurationBanner(const QString& flavorName, const QString& appName, const QString& baseUrl);
