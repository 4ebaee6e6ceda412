#pragma once

#include <functional>
#include <memory>

class AnalyticsService;
class FfmpegDownloadService;
class FileSystem;
class FolderOpener;
class HomeCubit;
class LocaleController;
class NetworkImageCache;
class PreferenceStore;
class RemoteConfigService;
class ReviewService;
class ShareService;
class UrlLauncher;

// What the pages are handed: the services they use, wired once by the composition root (the
// root view, from what the bootstrap set up). Views keep to these and never look a service
// up themselves, so a test hands in fakes.
struct AppServices {
    FfmpegDownloadService* engine = nullptr;
    PreferenceStore* preferences = nullptr;
    RemoteConfigService* remoteConfig = nullptr;
    ReviewService* review = nullptr;
    AnalyticsService* analytics = nullptr;
    UrlLauncher* urlLauncher = nullptr;
    FolderOpener* folderOpener = nullptr;
    ShareService* share = nullptr;
    NetworkImageCache* images = nullptr;
    // Where files are replaced and deleted (a recording or failing one in a test).
    FileSystem* fileSystem = nullptr;
    LocaleController* locale = nullptr;
    // A new home state holder each time (the link-resolution chain behind it is shared).
    std::function<std::shared_ptr<HomeCubit>()> makeHomeCubit;

    // The process-wide services as the bootstrap (or a test) installed them.
    static AppServices fromProcess();
};
