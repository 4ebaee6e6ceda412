#pragma once

#include <QString>

// Settings a user or a test gives at run time: an environment variable KLIPVANE_<KEY>
// (upper case) wins, then the key in <config>/Klipvane/klipvane.conf (INI, [General]).
// Secrets are read from here and never written to a log.
class RuntimeSettings {
public:
    // e.g. value("request_signature_secret") reads KLIPVANE_REQUEST_SIGNATURE_SECRET, then
    // request_signature_secret in the file. Absent: an empty text.
    static QString value(const QString& key);
    static QString filePath();
    // A KLIPVANE_* variable taken out of the process's environment at start-up (so children do
    // not inherit it) stays readable here; a variable set in the environment later wins.
    static void keepEnvironmentValue(const QString& variable, const QString& value);
};
