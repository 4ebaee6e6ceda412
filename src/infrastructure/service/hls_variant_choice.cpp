#include "infrastructure/service/hls_variant_choice.h"

namespace {
qint64 areaOf(const HlsVariant& variant) {
    return variant.resolution.isValid()
               ? qint64(variant.resolution.width()) * qint64(variant.resolution.height())
               : 0;
}

// Whether `candidate` is chosen over `best`.
bool beats(const HlsVariant& candidate, const HlsVariant& best) {
    const qint64 area = areaOf(candidate);
    const qint64 bestArea = areaOf(best);
    if (area != bestArea) {
        return area > bestArea;
    }
    return candidate.bandwidth > best.bandwidth;
}
}  // namespace

std::optional<HlsVariantChoice> HlsVariantChoice::choose(const HlsPlaylist& master) {
    if (master.variants.isEmpty()) {
        return std::nullopt;
    }
    HlsVariantChoice choice;
    choice.variant = master.variants.first();
    for (const HlsVariant& variant : master.variants) {
        if (beats(variant, choice.variant)) {
            choice.variant = variant;
        }
    }
    if (choice.variant.audioGroup.isEmpty()) {
        return choice;
    }
    std::optional<HlsRendition> first;
    std::optional<HlsRendition> preferred;
    for (const HlsRendition& rendition : master.renditions) {
        if (rendition.type != QLatin1String("AUDIO") || rendition.groupId != choice.variant.audioGroup) {
            continue;
        }
        if (!first) {
            first = rendition;
        }
        if (rendition.isDefault) {
            preferred = rendition;
            break;
        }
    }
    const std::optional<HlsRendition> audio = preferred ? preferred : first;
    if (audio && !audio->uri.isEmpty()) {
        choice.audio = audio;
    }
    return choice;
}
