#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "infrastructure/database/download_history_model.h"

#include "support/ui_test_kit.h"

class AppEngine;
class HomePage;
class MainHostWindow;
class TestEnvironment;

// The host's MainHostWindow with App started in it by the production start-up, as a user
// meets it: onboarding seen, English, the theme `themeMode` ("light" or "dark") saved, local
// notifications faked, the media in the documents folder. Made in two steps so that a test
// can fill the history before App reads it.
struct MainHostWorld {
    explicit MainHostWorld(const QString& themeMode);
    // The window and App go before the database and the environment they read.
    ~MainHostWorld();

    // For a test that looks at the window: the click helpers and the view tests' settings
    // ready, then a light world with the clip `title` (see addClip) in History as `video`;
    // nothing when ffmpeg could not make the clip.
    static std::unique_ptr<MainHostWorld> lightWithClip(const QString& title, const QString& id,
                                                        DownloadHistoryModel& video);

    // Starts App in a shown, active host window; false when the home page did not show up.
    bool start();
    // A finished download of a 2-s 320x240 clip with sound, "<title>_<id>.mp4" in the documents
    // folder, recorded in History; nothing when ffmpeg could not make it.
    std::optional<DownloadHistoryModel> addClip(const QString& title, const QString& id);
    // `record` stored in History as it is (a failed download, a file that does not play).
    void addRecord(const DownloadHistoryModel& record);

    // The look a user gives the started window, each waited for until the views show it: the
    // light or dark theme, the language `code` (Arabic reads right to left), `width` pixels
    // (any width: the window's own limits lifted), and all three from the current row's
    // "width", "dark" and "language".
    void useTheme(bool dark);
    void useLanguage(const QString& code);
    void useWidth(int width);
    void useRowLook();

    std::unique_ptr<TestEnvironment> env;
    std::unique_ptr<AppEngine> engine;
    std::unique_ptr<MainHostWindow> window;
    HomePage* page = nullptr;
};

using UiTestKit::visibleChild;
