/*
 * Resolves a runtime setting in three layers: a KLIPVANE_ environment variable, then a value kept
 * from the start-up environment, then the INI file in the configuration directory. The kept values
 * live in a process-wide hash guarded by a mutex.
 */
#include "platform/settings/runtime_settings.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSettings>

#include "platform/paths/app_paths.h"

QString RuntimeSettings::filePath() {
    return AppPaths::configDir() + QStringLiteral("/klipvane.conf");
}

namespace {
QHash<QString, QString>& kept() {
    static QHash<QString, QString> values;
    return values;
}
QMutex& keptMutex() {
    static QMutex mutex;
    return mutex;
}
}  // namespace

void RuntimeSettings::keepEnvironmentValue(const QString& variable, const QString& value) {
    QMutexLocker lock(&keptMutex());
    kept().insert(variable, value);
}

QString RuntimeSettings::value(const QString& key) {
    // e.g. key "proxy_port" becomes KLIPVANE_PROXY_PORT, which is also the name under which kept
    // values are looked up.
    const QByteArray variable = "KLIPVANE_" + key.toUpper().toLatin1();
    if (qEnvironmentVariableIsSet(variable.constData())) {
        return qEnvironmentVariable(variable.constData());
    }
    {
        QMutexLocker lock(&keptMutex());
        const auto it = kept().constFind(QString::fromLatin1(variable));
        if (it != kept().cend()) {
            return *it;
        }
    }
    const QString path = filePath();
    if (!QFileInfo::exists(path)) {
        return {};
    }
    QSettings file(path, QSettings::IniFormat);
    return file.value(key).toString();
}
