#pragma once

#include "features/gallery/presentation/pages/gallery_tool_services.h"

// The services the home screen's gallery tools use in the running app: the FFmpeg session
// layer, the desktop file dialog, the share service, the storage check and the download folder.
GalleryToolServices desktopGalleryToolServices();
