#include "infrastructure/service/hls_variant_choice.h"

#include <QHash>
#include <QSet>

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

// The rendition each audio group gives a variant: its DEFAULT one, else its first. Read once
// for the whole master, so a master of thousands of variants and renditions costs one pass.
QHash<QString, HlsRendition> soundOfGroups(const HlsPlaylist& master) {
    QHash<QString, HlsRendition> sound;
    QSet<QString> defaulted;
    for (const HlsRendition& rendition : master.renditions) {
        if (rendition.type != QLatin1String("AUDIO") || defaulted.contains(rendition.groupId)) {
            continue;
        }
        if (rendition.isDefault) {
            sound.insert(rendition.groupId, rendition);
            defaulted.insert(rendition.groupId);
        } else if (!sound.contains(rendition.groupId)) {
            sound.insert(rendition.groupId, rendition);
        }
    }
    return sound;
}

// The variant with its group's rendition.
HlsVariantChoice withSound(const QHash<QString, HlsRendition>& sound, const HlsVariant& variant) {
    HlsVariantChoice choice;
    choice.variant = variant;
    if (choice.variant.audioGroup.isEmpty()) {
        return choice;
    }
    const auto audio = sound.constFind(choice.variant.audioGroup);
    if (audio != sound.cend() && !audio->uri.isEmpty()) {
        choice.audio = *audio;
    }
    return choice;
}

// The links a choice reads, as one key: two choices with the same links are one.
QString linksOf(const HlsVariantChoice& choice) {
    return choice.variant.uri.toString() + u'\n' + (choice.audio ? choice.audio->uri.toString() : QString());
}

const HlsVariant* bestOf(const HlsPlaylist& master) {
    const HlsVariant* best = &master.variants.first();
    for (const HlsVariant& variant : master.variants) {
        if (beats(variant, *best)) {
            best = &variant;
        }
    }
    return best;
}
}  // namespace

std::optional<HlsVariantChoice> HlsVariantChoice::choose(const HlsPlaylist& master) {
    if (master.variants.isEmpty()) {
        return std::nullopt;
    }
    return withSound(soundOfGroups(master), *bestOf(master));
}

QList<HlsVariantChoice> HlsVariantChoice::chooseWithBackups(const HlsPlaylist& master) {
    if (master.variants.isEmpty()) {
        return {};
    }
    const QHash<QString, HlsRendition> sound = soundOfGroups(master);
    const HlsVariant& best = *bestOf(master);
    const HlsVariantChoice chosen = withSound(sound, best);
    QList<HlsVariantChoice> choices{chosen};
    QSet<QString> listed{linksOf(chosen)};
    for (const HlsVariant& variant : master.variants) {
        if (choices.size() > kMostBackups) {
            break;
        }
        if (!sameStream(variant, best)) {
            continue;
        }
        HlsVariantChoice backup = withSound(sound, variant);
        QString links = linksOf(backup);
        if (!listed.contains(links)) {
            listed.insert(std::move(links));
            choices.append(std::move(backup));
        }
    }
    return choices;
}
