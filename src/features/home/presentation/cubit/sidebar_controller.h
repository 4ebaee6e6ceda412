#pragma once

#include <QCoroTask>
#include <QString>

#include "platform/desktop/folder_opener.h"

class AnalyticsService;
class LocaleController;
class PreferenceStore;
class ReviewService;
class UrlLauncher;
struct AppServices;

// What the sidebar's entries do, apart from drawing: the stored collapsed choice, the
// language switch, rating, contact, the other apps' store page and the download folder. Holds
// no widget; the home page shows what comes back.
class SidebarController {
public:
    static inline const QString kCollapsedKey = QStringLiteral("macos_sidebar_collapsed");
    static inline const QString kLanguageCodeKey = QStringLiteral("language_code");
    static inline const QString kFeedbackSubject = QStringLiteral("Klipvane App Feedback");
    static inline const QString kExploreEvent = QStringLiteral("click_explore_more_apps");

    // Keeps references to the services in `services`; they outlive the controller.
    explicit SidebarController(const AppServices& services);

    // The stored collapsed choice (expanded when none was stored).
    bool storedCollapsed() const;
    void storeCollapsed(bool collapsed);

    QString languageCode() const;
    // Stores the language and switches the locale; false when it is the language in effect.
    bool switchLanguage(const QString& code);

    // The kind of storage in use: always "app", the application's own folder.
    static QCoro::Task<QString> resolveStorageLocation();
    // The download folder: the application's documents folder.
    static QCoro::Task<QString> resolveStoragePath();
    // Opens `path` in the file browser, making it first when it is missing. Throws when it
    // cannot be made.
    QCoro::Task<OpenFolderResult> openFolder(QString path);

    // The store's rating page, when the store answers.
    QCoro::Task<> rateApp();
    // A mail to the support address with the feedback subject, when one is configured.
    QCoro::Task<> contactUs();
    // Logs "click_explore_more_apps", then opens the store page when one is configured.
    QCoro::Task<> openOtherAppsStore();

private:
    PreferenceStore& m_preferences;
    LocaleController& m_locale;
    ReviewService& m_review;
    UrlLauncher& m_urlLauncher;
    FolderOpener& m_folderOpener;
    AnalyticsService& m_analytics;
};
