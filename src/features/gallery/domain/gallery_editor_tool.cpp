/*
 * Builds "Type.value" text for the two gallery enums.
 */
#include "features/gallery/domain/gallery_editor_tool.h"

QString galleryEditorToolText(GalleryEditorTool tool) {
    // Indexed by the enum's integer value, so entries must stay in declaration order and a new
    // tool needs its name added here.
    static const char* const names[] = {"convertFormat", "compress",  "removeAudio",
                                        "trim",          "watermark", "all"};
    return QStringLiteral("GalleryEditorTool.") + QLatin1String(names[static_cast<int>(tool)]);
}

QString galleryMediaKindText(GalleryMediaKind kind) {
    return QStringLiteral("GalleryMediaKind.") +
           (kind == GalleryMediaKind::video ? QStringLiteral("video") : QStringLiteral("audio"));
}
