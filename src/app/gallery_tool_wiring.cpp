/*
 * Fills the gallery tools' service bundle with the process-wide FFmpeg runner and share service, a
 * new desktop file dialog and two lambdas.
 */
#include "app/gallery_tool_wiring.h"

#include "features/home/presentation/pages/home_page.h"
#include "infrastructure/service/storage_permission.h"
#include "infrastructure/shared/views/media_file_dialog.h"
#include "platform/ffmpeg/ffmpeg_runner.h"
#include "platform/share/share_service.h"

GalleryToolServices desktopGalleryToolServices() {
    GalleryToolServices services;
    services.runner = &FFmpegRunner::instance();
    services.filePicker = std::make_shared<MediaFileDialog>();
    services.share = &ShareService::instance();
    // Both lambdas run their check at each call, not once here.
    services.storagePermission = [] { return resolveStoragePermission(); };
    services.storagePath = [] { return HomePage::resolveStoragePath(); };
    return services;
}
