/*
 * Fills an AppServices with pointers to the process-wide instances of each service, plus a factory
 * for home cubits. The pointers are taken at call time, so they are whatever instances exist when
 * fromProcess runs.
 */
#include "infrastructure/di/app_services.h"

#include "features/home/presentation/cubit/home_cubit.h"
#include "infrastructure/di/sl.h"
#include "infrastructure/service/ffmpeg_download_service.h"
#include "infrastructure/service/firebase_analytics_service.h"
#include "infrastructure/service/firebase_remote_config_service.h"
#include "infrastructure/service/review_service.h"
#include "l10n/locale_controller.h"
#include "platform/desktop/folder_opener.h"
#include "platform/desktop/url_launcher.h"
#include "platform/files/file_system.h"
#include "platform/image/network_image_cache.h"
#include "platform/preferences/preference_store.h"
#include "platform/share/share_service.h"

AppServices AppServices::fromProcess() {
    AppServices services;
    services.engine = &FfmpegDownloadService::instance();
    services.preferences = &PreferenceStore::instance();
    services.remoteConfig = &FirebaseRemoteConfigService::instance();
    services.review = &ReviewService::instance();
    services.analytics = &FirebaseAnalyticsService::instance();
    services.urlLauncher = &UrlLauncher::instance();
    services.folderOpener = &FolderOpener::instance();
    services.share = &ShareService::instance();
    services.images = &NetworkImageCache::instance();
    services.fileSystem = &FileSystem::instance();
    services.locale = &LocaleController::instance();
    // The lambda asks sl for a HomeCubit each time a page calls it, not once here.
    services.makeHomeCubit = [] { return sl.get<HomeCubit>(); };
    return services;
}
