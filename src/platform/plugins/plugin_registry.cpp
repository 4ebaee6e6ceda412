/*
 * Keeps one registrar per plug-in name, in registration order. Each lookup is a linear scan by
 * name, so registrarFor returns the existing registrar or appends a new one.
 */
#include "platform/plugins/plugin_registry.h"

PluginRegistrar& PluginRegistry::registrarFor(const QString& pluginName) {
    for (const auto& registrar : m_registrars) {
        if (registrar->pluginName() == pluginName) {
            return *registrar;
        }
    }
    // unique_ptr keeps each registrar at a fixed address, so references returned earlier stay
    // valid when the vector grows.
    m_registrars.push_back(std::make_unique<PluginRegistrar>(pluginName));
    return *m_registrars.back();
}

bool PluginRegistry::hasPlugin(const QString& pluginName) const {
    for (const auto& registrar : m_registrars) {
        if (registrar->pluginName() == pluginName) {
            return true;
        }
    }
    return false;
}

QStringList PluginRegistry::pluginNames() const {
    QStringList names;
    for (const auto& registrar : m_registrars) {
        names.append(registrar->pluginName());
    }
    return names;
}
