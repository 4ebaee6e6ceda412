/*
 * Registering a plug-in only forces its process-wide singleton to be built; the registrar is not
 * used yet.
 */
#include "platform/plugins/platform_plugins.h"

#include "platform/appearance/system_appearance.h"
#include "platform/plugins/plugin_registry.h"
#include "platform/preferences/preference_store.h"

void PreferencesPlugin::registerWith(PluginRegistrar& registrar) {
    Q_UNUSED(registrar);
    PreferenceStore::instance();
}

void SystemAppearancePlugin::registerWith(PluginRegistrar& registrar) {
    Q_UNUSED(registrar);
    SystemAppearance::instance();
}
