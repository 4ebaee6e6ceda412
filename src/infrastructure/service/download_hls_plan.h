#pragma once

#include <QList>
#include <QUrl>
#include <optional>

#include "infrastructure/service/download_processing_command.h"
#include "infrastructure/service/hls_playlist.h"
#include "infrastructure/service/hls_variant_choice.h"
#include "platform/ffmpeg/ffmpeg_staged_output.h"
#include "platform/ffmpeg/media_probe.h"

// Why an HLS link could not be planned: the plain reason, and whether asking again could
// change the answer (a playlist that could not be loaded may load a moment later; a protected
// or live stream, a refused link or a playlist past the size limit stays so).
struct DownloadHlsFailure {
    QString reason;
    bool final = false;
    // The reply was no playlist (a file, a page, or more than a playlist may be): the reply
    // decides what a link is, so it is never asked again as a playlist.
    bool notPlaylist = false;
    // Whether no answer came to look at (a segment whose load failed). FFmpeg, reading the
    // same link, reports that in its own log; what it passes over without a word is an answer
    // that is no media.
    bool unanswered = false;
};

// What an HLS download reads: the media playlists chosen before FFmpeg runs (read here, so
// their lengths are known), which of their streams the saved file takes, and what it must
// then hold. FFmpeg gets exactly these playlists and nothing else of the master.
class DownloadHlsPlan {
public:
    // One chosen media playlist.
    struct Source {
        QUrl url;  // as FFmpeg is given it
        HlsPlaylist playlist;
        // What the playlist gives the saved file: its picture, its sound, or both (a variant
        // that carries its sound, or a media playlist linked as it is).
        bool givesVideo = true;
        bool givesAudio = true;
        // Whether the master declared a picture for it (RESOLUTION, or a video codec in CODECS),
        // or its own sound (an audio codec in CODECS, or an audio group whose rendition it
        // carries).
        bool declaresVideo = false;
        bool declaresAudio = false;
        // A playlist FFmpeg cannot read as served (white space or a byte-order mark before
        // #EXTM3U): the text it reads instead (HlsPlaylist::readableByFfmpeg), and the work file
        // that holds it while FFmpeg runs. Empty: FFmpeg reads `url`.
        QByteArray readableText;
        QString localCopy;

        bool operator==(const Source&) const = default;
    };

    // A media playlist linked as it is: FFmpeg picks its streams.
    static DownloadHlsPlan ofMediaPlaylist(QUrl url, HlsPlaylist playlist);
    // A master's choice: the variant's playlist and, when the sound is a rendition of its own,
    // the rendition's.
    static DownloadHlsPlan ofChoice(const HlsVariantChoice& choice, HlsPlaylist variant,
                                    std::optional<HlsPlaylist> audio);

    const QList<Source>& sources() const { return m_sources; }
    QList<Source>& sources() { return m_sources; }
    bool isChoice() const { return m_choice; }
    // Whether a playlist is an event still being written: FFmpeg reads it from its first
    // segment on until it ends.
    bool followsEvent() const;
    // The segments whose answers must be looked at before FFmpeg runs: the first and last of a
    // playlist whose lengths are too coarse (whole seconds) for the length check to notice one
    // missing at either end. Encrypted segments cannot be told from anything else and are left
    // to FFmpeg.
    QList<QUrl> endSegmentsToCheck() const;
    // A segment of one of the sources: the playlist's place in sources(), the segment's in it.
    struct SegmentAt {
        qsizetype source = 0;
        qsizetype index = 0;

        bool operator==(const SegmentAt&) const = default;
    };
    // Every segment FFmpeg reads for the processing case, each once: it passes over one that
    // answers with no media (a page, an empty body) without a word, and may close the gap
    // behind it, so each is looked at while FFmpeg reads them. Encrypted ones are left to it.
    // Places, not links: a list of a million segments keeps its one copy of their text, and a
    // link is resolved (segmentUrl()) only when its look begins.
    QList<SegmentAt> segmentsToCheck(DownloadProcessingCommand::Kind kind) const;
    QUrl segmentUrl(SegmentAt segment) const {
        return m_sources.at(segment.source).playlist.segments.at(segment.index);
    }

    // FFmpeg's inputs for the processing case: an MP3 reads only what gives the sound.
    QList<DownloadInput> inputs(DownloadProcessingCommand::Kind kind) const;
    // What the saved file must hold. `probe` is what was read of the first input (the
    // picture's), when it could be read; `linkDurationMs` the length the link gave.
    FFmpegOutputExpectation expectation(DownloadProcessingCommand::Kind kind, const QString& savePath,
                                        const std::optional<MediaProbe>& probe, qint64 linkDurationMs) const;

private:
    QList<Source> m_sources;
    bool m_choice = false;
};

// How many reloads without a new segment FFmpeg waits for an event list that stopped
// changing (it reloads every half target duration then) before its read ends: a list that
// pauses for a few target durations (an encoder restarting) is waited for. The list as it
// stands once FFmpeg has ended decides: ended and read whole, the download completes.
inline constexpr int kHlsEventHoldReloads = 20;

// Whether a CODECS attribute names a video codec ("avc1.4d401f,mp4a.40.2"), or an audio one.
bool hlsCodecsNameVideo(const QString& codecs);
bool hlsCodecsNameAudio(const QString& codecs);
