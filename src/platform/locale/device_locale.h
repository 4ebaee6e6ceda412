#pragma once

#include <QLocale>
#include <optional>

// The language the user prefers for applications (language and country), as the desktop
// reports it: the first entry of LANGUAGE, else the locale of the messages (LC_ALL,
// LC_MESSAGES, LANG). Tests put a locale of their own in its place.
class DeviceLocale {
public:
    static QLocale preferred();
    static void setOverride(std::optional<QLocale> locale);
};
