/*
 * Removes the prefixed variables from the environment that children get, and at start-up hands
 * them to RuntimeSettings before unsetting them.
 */
#include "platform/core/child_environment.h"

#include "platform/settings/runtime_settings.h"

namespace {
const QString kPrefix = QStringLiteral("KLIPVANE_");
}  // namespace

namespace ChildEnvironment {

QProcessEnvironment clean() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QStringList keys = environment.keys();
    for (const QString& key : keys) {
        if (key.startsWith(kPrefix)) {
            environment.remove(key);
        }
    }
    return environment;
}

void withdrawSecrets() {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QStringList keys = environment.keys();
    for (const QString& key : keys) {
        if (key.startsWith(kPrefix)) {
            // The value is handed over before qunsetenv, because afterwards the process
            // environment no longer has it.
            RuntimeSettings::keepEnvironmentValue(key, environment.value(key));
            qunsetenv(key.toLocal8Bit().constData());
        }
    }
}

}  // namespace ChildEnvironment
