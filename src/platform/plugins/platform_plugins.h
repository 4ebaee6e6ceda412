#pragma once

class PluginRegistrar;

// Our platform services as plug-ins the host registers. Registering one takes its
// process-wide service into use on the main thread, before any App code runs.

// The key-value preference store (an INI file under the user's configuration folder).
class PreferencesPlugin {
public:
    static constexpr const char* kName = "PreferencesPlugin";
    static void registerWith(PluginRegistrar& registrar);
};

// The desktop's light/dark preference, which the theme's System mode follows.
class SystemAppearancePlugin {
public:
    static constexpr const char* kName = "SystemAppearancePlugin";
    static void registerWith(PluginRegistrar& registrar);
};
