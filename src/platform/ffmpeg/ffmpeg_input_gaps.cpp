/*
 * Scans a run's log line by line for the first diagnostic about a failed read from ffmpeg's HLS
 * demuxer or its HTTP(S) protocol. A line counts only if it begins with a bracketed component tag
 * and address. The tag selects which table entries apply, and the rest of the line is searched for
 * those entries' words, so indented echoed text never counts.
 */
#include "platform/ffmpeg/ffmpeg_input_gaps.h"

#include <QRegularExpression>

namespace {
// A phrase counts only under its own component, so the same words printed by another component are
// ignored.
struct GapMarker {
    QLatin1String component;
    QLatin1String words;
};

// ffmpeg 5.1's own wording, by the component that prints it.
const GapMarker kMarkers[] = {
    {QLatin1String("hls"), QLatin1String("Failed to open segment")},
    {QLatin1String("hls"), QLatin1String("Error when loading first segment")},
    {QLatin1String("hls"), QLatin1String("Failed to reload playlist")},
    {QLatin1String("hls"), QLatin1String("Failed to open an initialization section")},
    {QLatin1String("hls"), QLatin1String("Unable to open key file")},
    {QLatin1String("hls"), QLatin1String("Unable to read key file")},
    {QLatin1String("hls"), QLatin1String("failed too many times, skipping")},
    {QLatin1String("hls"), QLatin1String("segments ahead, expired from playlists")},
    {QLatin1String("http"), QLatin1String("HTTP error ")},
    {QLatin1String("http"), QLatin1String("Stream ends prematurely")},
    {QLatin1String("https"), QLatin1String("HTTP error ")},
    {QLatin1String("https"), QLatin1String("Stream ends prematurely")},
};
}  // namespace

std::optional<QString> FFmpegInputGaps::firstIn(const QString& logs) {
    // "[hls @ 0x55d15347d1c0] Failed to open segment 2 of playlist 0" at the start of a line.
    static const QRegularExpression kPrefix(QStringLiteral("^\\[([a-z]+) @ 0x[0-9a-fA-F]+\\] "));
    for (QStringView line : QStringView(logs).split(u'\n')) {
        const QRegularExpressionMatch prefix = kPrefix.match(line);
        if (!prefix.hasMatch()) {
            continue;
        }
        const QStringView component = prefix.capturedView(1);
        // The message starts right after the whole prefix, trailing space included, so the words
        // are looked for only past the tag.
        const QStringView message = line.mid(prefix.capturedLength());
        for (const GapMarker& marker : kMarkers) {
            if (component == marker.component && message.contains(marker.words)) {
                // The first match in log order wins. Trimming drops surrounding whitespace, such
                // as a carriage return left by splitting on '\n'.
                return line.trimmed().toString();
            }
        }
    }
    // An empty log ends here too: it splits into one empty line that the prefix never matches.
    return std::nullopt;
}
