/*
 * Reads the six cloud identifiers from run-time settings into one CloudAppOptions and returns it
 * engaged, even when every value is empty.
 */
#include "firebase_options.h"

#include "infrastructure/env/app_config.h"
#include "platform/settings/runtime_settings.h"

std::optional<CloudAppOptions> DefaultFirebaseOptions::currentPlatformOrNull() {
    AppConfig::flavor();  // the options belong to the configured build
    // Trimming makes a value of only spaces read as empty, so stray whitespace in a setting cannot
    // pass for an identifier.
    const auto setting = [](const char* key) { return RuntimeSettings::value(QLatin1String(key)).trimmed(); };
    CloudAppOptions options;
    options.apiKey = setting("firebase_api_key");
    options.appId = setting("firebase_app_id");
    options.messagingSenderId = setting("firebase_messaging_sender_id");
    options.projectId = setting("firebase_project_id");
    options.storageBucket = setting("firebase_storage_bucket");
    options.bundleId = setting("firebase_bundle_id");
    return options;
}
