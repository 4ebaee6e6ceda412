#include "infrastructure/service/download_hls_plan.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "infrastructure/service/download_output_expectation.h"

namespace {
// Longer than any step between two audio packets of whole media, short enough to find a
// segment's worth of media gone.
constexpr qint64 kLargestHoleMs = 1000;
// What a copy's length may differ from the playlist's besides the precision of its EXTINF
// values: a packet or two at either end. Less than a short segment, so none goes missing
// unnoticed.
constexpr qint64 kLengthSlackMs = 250;
// How far a segment's first picture may lie from where its list says the segment begins, on
// the output's clock: a few frames of decoding order, and the output's own start.
constexpr qint64 kPictureStartSlackMs = 500;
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
    plan.m_sources.append(Source{std::move(url), std::move(playlist), true, true, false, false, {}, {}});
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
    plan.m_sources.append(Source{
        choice.variant.uri, std::move(variant), true, !separateSound, declaresVideo, declaresAudio, {}, {}});
    if (separateSound) {
        plan.m_sources.append(Source{choice.audio->uri, std::move(*audio), false, true, false, true, {}, {}});
    }
    return plan;
}

bool DownloadHlsPlan::followsEvent() const {
    return std::any_of(m_sources.begin(), m_sources.end(),
                       [](const Source& source) { return source.playlist.event && !source.playlist.ended; });
}

QList<QUrl> DownloadHlsPlan::endSegmentsToCheck() const {
    QList<QUrl> segments;
    for (const Source& source : m_sources) {
        const HlsPlaylist& playlist = source.playlist;
        if (playlist.segments.isEmpty() || !playlist.keyUris.isEmpty() || playlist.drmProtected) {
            continue;
        }
        const qint64 shortestEnd =
            std::min(playlist.segmentDurationsMs.first(), playlist.segmentDurationsMs.last());
        if (shortestEnd <= 0 || playlist.durationPrecisionMs + kLengthSlackMs < shortestEnd) {
            continue;  // the length check finds either end gone, or there is none to check
        }
        for (const QUrl& segment : {playlist.segments.first(), playlist.segments.last()}) {
            if (!segments.contains(segment)) {
                segments.append(segment);
            }
        }
    }
    return segments;
}

QList<DownloadHlsPlan::SegmentAt> DownloadHlsPlan::segmentsToCheck(
    DownloadProcessingCommand::Kind kind) const {
    QList<SegmentAt> segments;
    // A segment listed twice is told by its text, as its playlist writes it, without resolving
    // any link: the same text names the same segment in the playlists read from one link.
    // The views into the playlists' text live only while the list is made.
    QHash<QUrl, QSet<QByteArrayView>> listed;
    const bool soundOnly = kind == DownloadProcessingCommand::Kind::mp3;
    for (qsizetype at = 0; at < m_sources.size(); ++at) {
        const Source& source = m_sources.at(at);
        const HlsPlaylist& playlist = source.playlist;
        if ((soundOnly && !source.givesAudio) || !playlist.keyUris.isEmpty() || playlist.drmProtected) {
            continue;
        }
        QSet<QByteArrayView>& seen = listed[playlist.segments.base()];
        for (qsizetype index = 0; index < playlist.segments.size(); ++index) {
            const QByteArrayView text = playlist.segments.textAt(index);
            if (!seen.contains(text)) {
                seen.insert(text);
                segments.append(SegmentAt{at, index});
            }
        }
    }
    return segments;
}

QList<DownloadInput> DownloadHlsPlan::inputs(DownloadProcessingCommand::Kind kind) const {
    QList<DownloadInput> inputs;
    const bool soundOnly = kind == DownloadProcessingCommand::Kind::mp3;
    for (const Source& source : m_sources) {
        if (soundOnly && !source.givesAudio) {
            continue;
        }
        DownloadInput input{
            source.localCopy.isEmpty() ? source.url.toString() : source.localCopy, true, {}, {}};
        if (!source.localCopy.isEmpty()) {
            // The copy is a file; every link in it is a web one (readableByFfmpeg).
            input.options << QStringLiteral("-protocol_whitelist")
                          << QStringLiteral("file,http,https,tls,tcp,crypto");
        }
        if (inputs.isEmpty() && std::any_of(m_sources.begin(), m_sources.end(),
                                            [](const Source& each) { return each.playlist.discontinuous; })) {
            // FFmpeg joins timestamps that restart or jump at a discontinuity only past this
            // many seconds (10 by default): an ad stitched in would leave a frozen hole. Only
            // where the playlist says so, since elsewhere a jump is a hole the proof looks for.
            input.options << QStringLiteral("-dts_delta_threshold") << QStringLiteral("1");
        }
        if (source.playlist.event && !source.playlist.ended) {
            // From the first segment on, not the live edge; and a list that stops changing
            // ends the read instead of holding it for a thousand reloads.
            input.options << QStringLiteral("-live_start_index") << QStringLiteral("0")
                          << QStringLiteral("-m3u8_hold_counters") << QString::number(kHlsEventHoldReloads);
        }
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
    qint64 precision = 0;
    qint64 longestStill = 0;
    for (const Source& source : m_sources) {
        const HlsPlaylist& playlist = source.playlist;
        precision = std::max(precision, playlist.durationPrecisionMs);
        if (source.givesVideo && !playlist.segments.isEmpty()) {
            // Each segment begins with a picture of its own: one may hold still as long as a
            // segment lasts, as its EXTINF says within the precision it is written with.
            const qint64 segmentPrecision = playlist.durationPrecisionMs / playlist.segments.size();
            longestStill = std::max(longestStill, playlist.longestSegmentMs() + segmentPrecision);
        }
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
        // The playlists say how long the input is, as precisely as their EXTINF values are
        // written: a copy only moves packets, so a segment gone at either end shows, while whole
        // seconds may each be half a second off.
        expectation.durationMs = longest;
        const qint64 stated = precision + kLengthSlackMs;
        // A server may cut its EXTINF values instead of rounding them (9.6 s written "9"): the
        // sum is then short of the media. What lasts longer lacks nothing.
        expectation.onlyShortfallFails = true;
        if (kind == DownloadProcessingCommand::Kind::copy) {
            expectation.toleranceMs = stated;
            expectation.toleranceRatio = 0;
        } else {
            expectation.toleranceMs = std::max(expectation.toleranceMs, stated);
        }
    }
    if (kind == DownloadProcessingCommand::Kind::copy) {
        // A segment read that timed out leaves a hole ffmpeg does not report: the copy keeps
        // the timestamps around it. Sound never holds still; a picture may, but no longer than
        // a segment, each of which begins with a frame. Each stream is judged by itself: whole
        // sound beside it says nothing of the picture.
        expectation.largestHoleMs = kLargestHoleMs;
        expectation.largestStillMs = longestStill > 0 ? longestStill + kLengthSlackMs : 0;
        // Segment by segment: each begins with a picture of its own, where its list says. Only
        // where the list's clock is the output's: a discontinuity restarts or joins it.
        const auto picture = std::find_if(m_sources.begin(), m_sources.end(),
                                          [](const Source& source) { return source.givesVideo; });
        if (expectation.video && picture != m_sources.end() && picture->playlist.ended &&
            !picture->playlist.discontinuous) {
            qint64 at = 0;
            for (qsizetype segment = 0; segment + 1 < picture->playlist.segmentDurationsMs.size();
                 ++segment) {
                at += picture->playlist.segmentDurationsMs.at(segment);
                expectation.pictureStartsMs.append(at);
            }
            expectation.pictureStartSlackMs =
                std::max(kPictureStartSlackMs, picture->playlist.durationPrecisionMs + kLengthSlackMs);
        }
    }
    return expectation;
}
