#include "platform/settings/runtime_settings.h"

#include <QFileInfo>
#include <QSettings>

#include "platform/paths/app_paths.h"

QString RuntimeSettings::filePath() {
    return AppPaths::configDir() + QStringLiteral("/klipvane.conf");
}

QString RuntimeSettings::value(const QString& key) {
    const QByteArray variable = "KLIPVANE_" + key.toUpper().toLatin1();
    if (qEnvironmentVariableIsSet(variable.constData())) {
        return qEnvironmentVariable(variable.constData());
    }
    const QString path = filePath();
    if (!QFileInfo::exists(path)) {
        return {};
    }
    QSettings file(path, QSettings::IniFormat);
    return file.value(key).toString();
}
