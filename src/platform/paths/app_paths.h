#pragma once

#include <QString>

// Folders the application writes to. All honour HOME and the XDG variables, so a test or
// a trial run can isolate them. Each getter creates its folder when missing.
class AppPaths {
public:
    // Where downloads are saved: <documents>/Klipvane.
    static QString documentsDir();
    // Where the history database lives (the application data folder).
    static QString databaseDir();
    // A private temporary folder (mode 0700) under the user's cache folder: never the shared
    // /tmp, and never the runtime folder, a RAM-backed tmpfs too small for media.
    static QString temporaryDir();
    // Disposable caches (thumbnails and the like).
    static QString cacheDir();
    // Settings file folder (the preference store's INI lives here).
    static QString configDir();

    static constexpr const char* kFolderName = "Klipvane";
};
