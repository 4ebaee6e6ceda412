/*
 * Registers SystemAppearancePlugin, then PreferencesPlugin, each with the registrar the registry
 * returns for that plug-in's kName.
 */
#include "generated_plugin_registrant.h"

#include "platform/plugins/platform_plugins.h"
#include "platform/plugins/plugin_registry.h"

void RegisterGeneratedPlugins(PluginRegistry& registry) {
    SystemAppearancePlugin::registerWith(
        registry.registrarFor(QString::fromLatin1(SystemAppearancePlugin::kName)));
    PreferencesPlugin::registerWith(registry.registrarFor(QString::fromLatin1(PreferencesPlugin::kName)));
}
