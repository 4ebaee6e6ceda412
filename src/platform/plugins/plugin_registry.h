#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// What one plug-in gets from the registry to register itself with: its own name (and, once
// the engine has a messenger, the messenger its channels open on).
class PluginRegistrar {
public:
    explicit PluginRegistrar(QString pluginName) : m_pluginName(std::move(pluginName)) {}
    const QString& pluginName() const { return m_pluginName; }

private:
    QString m_pluginName;
};

// The platform plug-ins the host registered with App, in the order it registered them.
// Every plug-in has one registrar, asked for under the plug-in's own registration name.
class PluginRegistry {
public:
    // The registrar of that plug-in (the same one when asked again).
    PluginRegistrar& registrarFor(const QString& pluginName);
    bool hasPlugin(const QString& pluginName) const;
    QStringList pluginNames() const;

private:
    std::vector<std::unique_ptr<PluginRegistrar>> m_registrars;
};
