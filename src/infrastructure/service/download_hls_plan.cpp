#include "infrastructure/service/download_hls_plan.h"

#include <algorithm>

#include "infrastructure/service/download_output_expectation.h"

namespace {
// Longer than any step between two packets of whole media (a frame, an audio packet), short
// enough to find a segment's worth of media gone.
constexpr qint64 kLargestHoleMs = 1000;
}  // namespace

namespace {
// Whether a CODECS attribute names one of `kinds` (by the part before the first dot).
template <size_t N>
bool codecsName(const QString& codecs, const QLatin1String (&kinds)[N]) {
    for (const QString& codec : codecs.split(u',', Qt::SkipEmptyParts)) {
        const QString name = codec.trimmed().section(u'.', 0, 0).toLower();
        for (const QLatin1String& kind : kinds) {
            if (name == kind) {
                return true;
            }
        }
    }
    return false;
}
}  // namespace

bool hlsCodecsNameVideo(const QString& codecs) {
    static const QLatin1String kVideo[] = {
        QLatin1String("avc1"), QLatin1String("avc3"), QLatin1String("hvc1"), QLatin1String("hev1"),
        QLatin1String("vp09"), QLatin1String("vp8"),  QLatin1String("av01"), QLatin1String("mp4v"),
        QLatin1String("dvh1"), QLatin1String("dvhe")};
    return codecsName(codecs, kVideo);
}

bool hlsCodecsNameAudio(const QString& codecs) {
    static const QLatin1String kAudio[] = {
        QLatin1String("mp4a"), QLatin1String("ac-3"), QLatin1String("ec-3"), QLatin1String("opus"),
        QLatin1String("flac"), QLatin1String("mp3"),  QLatin1String("alac")};
    return codecsName(codecs, kAudio);
}

DownloadHlsPlan DownloadHlsPlan::ofMediaPlaylist(QUrl url, HlsPlaylist playlist) {
    DownloadHlsPlan plan;
    plan.m_sources.append(Source{std::move(url), std::move(playlist), true, true, false, false});
    return plan;
}

DownloadHlsPlan DownloadHlsPlan::ofChoice(const HlsVariantChoice& choice, HlsPlaylist variant,
                                          std::optional<HlsPlaylist> audio) {
    DownloadHlsPlan plan;
    plan.m_choice = true;
    const bool declaresVideo =
        choice.variant.resolution.isValid() || hlsCodecsNameVideo(choice.variant.codecs);
    const bool separateSound = choice.audio && audio;
    // A variant in an audio group whose chosen rendition has no playlist carries that sound.
    const bool declaresAudio =
        !separateSound && (hlsCodecsNameAudio(choice.variant.codecs) || !choice.variant.audioGroup.isEmpty());
    plan.m_sources.append(
        Source{choice.variant.uri, std::move(variant), true, !separateSound, declaresVideo, declaresAudio});
    if (separateSound) {
        plan.m_sources.append(Source{choice.audio->uri, std::move(*audio), false, true, false, true});
    }
    return plan;
}

QList<DownloadInput> DownloadHlsPlan::inputs(DownloadProcessingCommand::Kind kind) const {
    QList<DownloadInput> inputs;
    const bool soundOnly = kind == DownloadProcessingCommand::Kind::mp3;
    for (const Source& source : m_sources) {
        if (soundOnly && !source.givesAudio) {
            continue;
        }
        DownloadInput input{source.url.toString(), true, {}};
        if (m_choice) {
            // The picture and sound ffmpeg would pick by default, from this playlist only.
            if (source.givesVideo && !soundOnly) {
                input.streams << QStringLiteral("v:0?");
            }
            if (source.givesAudio) {
                input.streams << (source.givesVideo ? QStringLiteral("a:0?") : QStringLiteral("a:0"));
            }
        }
        inputs.append(input);
    }
    return inputs;
}

FFmpegOutputExpectation DownloadHlsPlan::expectation(DownloadProcessingCommand::Kind kind,
                                                     const QString& savePath,
                                                     const std::optional<MediaProbe>& probe,
                                                     qint64 linkDurationMs) const {
    FFmpegOutputExpectation expectation = downloadOutputExpectation(kind, savePath, probe, linkDurationMs);
    const bool soundOnly = kind == DownloadProcessingCommand::Kind::mp3;
    qint64 longest = 0;
    for (const Source& source : m_sources) {
        // A live list is not whole yet: its length says nothing of the output's.
        const qint64 lasts = source.playlist.ended ? source.playlist.durationMs : 0;
        if (source.givesVideo && !soundOnly) {
            const bool video =
                source.declaresVideo || (probe && probe->hasVideo()) || (!probe && expectation.video);
            if (video) {
                expectation.video = true;
                expectation.streamLengths.append(FFmpegStreamLength{MediaStreamKind::Video, lasts});
                longest = std::max(longest, lasts);
            }
        }
        const bool sound = source.declaresAudio || expectation.audio;
        if (source.givesAudio && sound) {
            expectation.audio = true;
            expectation.streamLengths.append(FFmpegStreamLength{MediaStreamKind::Audio, lasts});
            longest = std::max(longest, lasts);
        }
    }
    if (longest > 0) {
        // The playlists say how long the input is, to the segment.
        expectation.durationMs = longest;
        if (kind == DownloadProcessingCommand::Kind::copy) {
            expectation.toleranceRatio = 0.01;
        }
    }
    if (kind == DownloadProcessingCommand::Kind::copy) {
        // A segment read that timed out leaves a hole ffmpeg does not report: the copy keeps
        // the timestamps around it.
        expectation.largestHoleMs = kLargestHoleMs;
    }
    return expectation;
}
