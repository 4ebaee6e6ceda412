#pragma once

#include <optional>

#include "infrastructure/service/hls_playlist.h"

// What a download of a master playlist copies, chosen as ffmpeg would choose by default: the
// variant with the largest picture (RESOLUTION; equal pictures, and variants that give none,
// by BANDWIDTH; then the first listed) and, when it names an audio group, that group's
// DEFAULT rendition, else its first.
struct HlsVariantChoice {
    HlsVariant variant;
    // The chosen audio rendition when it is a playlist of its own; none when the variant
    // carries its sound (no group, or a rendition without URI).
    std::optional<HlsRendition> audio;

    bool operator==(const HlsVariantChoice&) const = default;

    // Nothing when the master lists no variant.
    static std::optional<HlsVariantChoice> choose(const HlsPlaylist& master);
};
