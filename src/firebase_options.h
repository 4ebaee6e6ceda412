#pragma once

#include <optional>

#include "platform/cloud/cloud_app_options.h"

// The cloud options of this platform. They identify the cloud project and are run-time
// settings, never part of the source or the binary:
//   firebase_api_key, firebase_app_id, firebase_messaging_sender_id, firebase_project_id,
//   firebase_storage_bucket, firebase_bundle_id
// A setting that is absent reads as empty; the cloud app then refuses to start.
class DefaultFirebaseOptions {
public:
    // Needs AppConfig's flavour to be set (throws LateInitializationError otherwise). On this
    // platform the options are always present, possibly with empty values.
    static std::optional<CloudAppOptions> currentPlatformOrNull();
};
