#pragma once

#include <QString>

// A gallery tool, or `all`: the request to see every tool.
enum class GalleryEditorTool { convertFormat, compress, removeAudio, trim, watermark, all };

// The kind of medium a gallery tool works on.
enum class GalleryMediaKind { video, audio };

// "GalleryEditorTool." / "GalleryMediaKind." followed by the value's name.
QString galleryEditorToolText(GalleryEditorTool tool);
QString galleryMediaKindText(GalleryMediaKind kind);
