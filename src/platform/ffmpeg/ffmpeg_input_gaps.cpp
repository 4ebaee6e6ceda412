#include "platform/ffmpeg/ffmpeg_input_gaps.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {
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

bool reportsAGap(QStringView component, QStringView message) {
    for (const GapMarker& marker : kMarkers) {
        if (component == marker.component && message.contains(marker.words)) {
            return true;
        }
    }
    return false;
}

// A line that reports a failure, and the playlist it concerns once ffmpeg has said which.
struct Failure {
    QString line;
    QString url;                    // what was being opened when it was reported
    std::optional<int> playlist;    // by ffmpeg's index
    bool unloadedPlaylist = false;  // a playlist that could not be loaded
};
}  // namespace

std::optional<QString> FFmpegInputGaps::firstIn(const QString& logs) {
    // "[hls @ 0x55d15347d1c0] Failed to open segment 2 of playlist 0" at the start of a line.
    static const QRegularExpression kPrefix(QStringLiteral("^\\[([a-z]+) @ 0x[0-9a-fA-F]+\\] "));
    // The demuxer's and (on a kept-alive connection) the protocol's own words.
    static const QRegularExpression kOpening(QStringLiteral("^Opening '(.+)' for reading$"));
    // "... segment 2 of playlist 0", "Failed to reload playlist 1", "... section in playlist 3".
    static const QRegularExpression kNamesPlaylist(QStringLiteral("\\bplaylist (\\d+)$"));
    static const QRegularExpression kLeftOut(QStringLiteral("^No longer receiving playlist (\\d+)\\b"));
    static const QRegularExpression kTakenUp(QStringLiteral("^Now receiving playlist (\\d+)\\b"));
    static const QRegularExpression kUnloaded(QStringLiteral("^parse_playlist error .* \\[(.+)\\]$"));

    QList<Failure> failures;
    // Each open blocks until it has failed or succeeded, so the protocol's failure belongs to
    // the last link opened; the demuxer then names the playlist of that link.
    QString opened;
    const auto tie = [&failures](const QString& url, const auto& mark) {
        for (Failure& failure : failures) {
            if (!failure.playlist && !failure.unloadedPlaylist && !url.isEmpty() && failure.url == url) {
                mark(failure);
            }
        }
    };
    QSet<int> leftOut;
    bool mapped = false;
    for (QStringView line : QStringView(logs).split(u'\n')) {
        while (!line.isEmpty() && line.back().isSpace()) {
            line.chop(1);
        }
        if (line == QLatin1String("Stream mapping:")) {
            mapped = true;
            continue;
        }
        const QRegularExpressionMatch prefix = kPrefix.match(line);
        if (!prefix.hasMatch()) {
            continue;
        }
        const QStringView component = prefix.capturedView(1);
        const QStringView message = line.mid(prefix.capturedLength()).trimmed();
        if (const QRegularExpressionMatch opening = kOpening.match(message); opening.hasMatch()) {
            opened = opening.captured(1);
            continue;
        }
        if (component == QLatin1String("hls")) {
            if (const QRegularExpressionMatch left = kLeftOut.match(message); left.hasMatch()) {
                leftOut.insert(left.capturedView(1).toInt());
                continue;
            }
            if (const QRegularExpressionMatch taken = kTakenUp.match(message); taken.hasMatch()) {
                leftOut.remove(taken.capturedView(1).toInt());
                continue;
            }
            if (const QRegularExpressionMatch unloaded = kUnloaded.match(message); unloaded.hasMatch()) {
                tie(unloaded.captured(1), [](Failure& failure) { failure.unloadedPlaylist = true; });
                continue;
            }
        }
        if (!reportsAGap(component, message)) {
            continue;
        }
        std::optional<int> playlist;
        if (component == QLatin1String("hls")) {
            if (const QRegularExpressionMatch named = kNamesPlaylist.match(message); named.hasMatch()) {
                playlist = named.capturedView(1).toInt();
            }
        }
        if (playlist) {
            tie(opened, [index = *playlist](Failure& failure) { failure.playlist = index; });
        }
        failures.append(Failure{line.trimmed().toString(), opened, playlist});
    }

    for (const Failure& failure : std::as_const(failures)) {
        // Streams ffmpeg probed but did not map; a playlist that could not be loaded while the
        // run went on to map others had none.
        if ((failure.playlist && leftOut.contains(*failure.playlist)) ||
            (mapped && failure.unloadedPlaylist)) {
            continue;
        }
        return failure.line;
    }
    return std::nullopt;
}
