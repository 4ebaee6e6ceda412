#pragma once

#include <optional>

#include "infrastructure/service/hls_playlist.h"

// What a download of a master playlist copies: the variant with the largest picture (a
// picture before a variant whose CODECS name sound only; then by RESOLUTION where both
// variants declare one, else by BANDWIDTH; equal pictures by BANDWIDTH; then the first listed) and, when it
// names an audio group, that group's DEFAULT rendition, else its first.
struct HlsVariantChoice {
    HlsVariant variant;
    // The chosen audio rendition when it is a playlist of its own; none when the variant
    // carries its sound (no group, or a rendition without URI).
    std::optional<HlsRendition> audio;

    bool operator==(const HlsVariantChoice&) const = default;

    // Nothing when the master lists no variant.
    static std::optional<HlsVariantChoice> choose(const HlsPlaylist& master);
    // The choice and then its backups: the variants the master lists again as the same stream
    // (same RESOLUTION, BANDWIDTH and CODECS, as redundant streams are listed), each with its
    // own group's rendition, in the order listed; a choice that repeats an earlier one is
    // left out. At most kMostBackups backups: a master that lists the stream thousands of times
    // is not asked for thousands of playlists. Empty when the master lists no variant.
    static QList<HlsVariantChoice> chooseWithBackups(const HlsPlaylist& master);
    // Servers publish a stream two or three times over; more copies are not tried.
    static constexpr qsizetype kMostBackups = 8;
};
