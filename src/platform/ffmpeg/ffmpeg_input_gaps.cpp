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
    std::optional<int> playlist;    // by ffmpeg's index
    bool unloadedPlaylist = false;  // a playlist that could not be loaded
};
}  // namespace

std::optional<QString> FFmpegInputGaps::firstIn(const QString& logs) {
    // "[hls @ 0x55d15347d1c0] Failed to open segment 2 of playlist 0" at the start of a line.
    static const QRegularExpression kPrefix(QStringLiteral("^\\[([a-z]+) @ 0x[0-9a-fA-F]+\\] "));
    // "... segment 2 of playlist 0", "Failed to reload playlist 1", "... section in playlist 3".
    static const QRegularExpression kNamesPlaylist(QStringLiteral("\\bplaylist (\\d+)$"));
    static const QRegularExpression kLeftOut(QStringLiteral("^No longer receiving playlist (\\d+)\\b"));
    static const QRegularExpression kTakenUp(QStringLiteral("^Now receiving playlist (\\d+)\\b"));
    static const QRegularExpression kUnloaded(QStringLiteral("^parse_playlist error .*\\[.+\\]$"));

    QList<Failure> failures;
    // Failures since the demuxer last opened something, not yet tied to a playlist: the
    // protocol speaks before the demuxer names what failed.
    QList<qsizetype> untied;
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
        if (component == QLatin1String("hls")) {
            if (message.startsWith(QLatin1String("Opening '"))) {
                untied.clear();
                continue;
            }
            if (const QRegularExpressionMatch left = kLeftOut.match(message); left.hasMatch()) {
                leftOut.insert(left.capturedView(1).toInt());
                continue;
            }
            if (const QRegularExpressionMatch taken = kTakenUp.match(message); taken.hasMatch()) {
                leftOut.remove(taken.capturedView(1).toInt());
                continue;
            }
            if (kUnloaded.match(message).hasMatch()) {
                for (const qsizetype at : std::as_const(untied)) {
                    failures[at].unloadedPlaylist = true;
                }
                untied.clear();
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
        failures.append(Failure{line.trimmed().toString(), playlist});
        if (!playlist) {
            untied.append(failures.size() - 1);
            continue;
        }
        for (const qsizetype at : std::as_const(untied)) {
            failures[at].playlist = playlist;
        }
        untied.clear();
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
