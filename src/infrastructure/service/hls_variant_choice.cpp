#include "infrastructure/service/hls_variant_choice.h"

#include "infrastructure/service/download_hls_plan.h"

namespace {
qint64 areaOf(const HlsVariant& variant) {
    return variant.resolution.isValid()
               ? qint64(variant.resolution.width()) * qint64(variant.resolution.height())
               : 0;
}

// Whether the master says a variant has no picture: codecs named, none of them a video one.
bool soundOnly(const HlsVariant& variant) {
    return !variant.resolution.isValid() && !variant.codecs.isEmpty() && !hlsCodecsNameVideo(variant.codecs);
}

// Whether `candidate` is chosen over `best`. A variant that gives no RESOLUTION may be the
// larger picture: only two declared pictures are compared as pictures.
bool beats(const HlsVariant& candidate, const HlsVariant& best) {
    if (soundOnly(candidate) != soundOnly(best)) {
        return soundOnly(best);
    }
    const qint64 area = areaOf(candidate);
    const qint64 bestArea = areaOf(best);
    if (area > 0 && bestArea > 0 && area != bestArea) {
        return area > bestArea;
    }
    return candidate.bandwidth > best.bandwidth;
}

// Whether two variants are listed as the same stream (a redundant copy on another server).
bool sameStream(const HlsVariant& one, const HlsVariant& other) {
    return one.resolution == other.resolution && one.bandwidth == other.bandwidth &&
           one.codecs == other.codecs;
}

// The variant with its group's rendition.
HlsVariantChoice withSound(const HlsPlaylist& master, const HlsVariant& variant) {
    HlsVariantChoice choice;
    choice.variant = variant;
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
}  // namespace

std::optional<HlsVariantChoice> HlsVariantChoice::choose(const HlsPlaylist& master) {
    if (master.variants.isEmpty()) {
        return std::nullopt;
    }
    const HlsVariant* best = &master.variants.first();
    for (const HlsVariant& variant : master.variants) {
        if (beats(variant, *best)) {
            best = &variant;
        }
    }
    return withSound(master, *best);
}

QList<HlsVariantChoice> HlsVariantChoice::chooseWithBackups(const HlsPlaylist& master) {
    const std::optional<HlsVariantChoice> chosen = choose(master);
    if (!chosen) {
        return {};
    }
    QList<HlsVariantChoice> choices{*chosen};
    for (const HlsVariant& variant : master.variants) {
        if (!sameStream(variant, chosen->variant)) {
            continue;
        }
        const HlsVariantChoice backup = withSound(master, variant);
        if (!choices.contains(backup)) {
            choices.append(backup);
        }
    }
    return choices;
}
