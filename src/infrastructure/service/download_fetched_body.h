#pragma once

#include <QByteArray>
#include <QString>

class AppLocalizations;

// What a direct download's reply turned out to be, read from its Content-Type and its first
// bytes: a link says little (a playlist at "/manifest(format=m3u8)", an error page at
// ".../video.mp4"), and a Content-Type is often wrong (media as text/plain, pages as video/mp4).
enum class DownloadFetchedBody {
    media,        // anything binary: the media proof decides
    hlsPlaylist,  // an HLS playlist: FFmpeg reads the link as HLS
    page,         // text (HTML, JSON, a plain message): the server's answer instead of the media
    otherFile,    // a document or an archive (PDF, ZIP, ...): a file, but not media
};

// How many bytes of the start of a body `classifyDownloadBody` reads.
inline constexpr qint64 kDownloadBodyHeadBytes = 1024;

// `head` is the start of the body (up to kDownloadBodyHeadBytes). A body that begins with
// "#EXTM3U" is a playlist, and so is a text body served as one (application/vnd.apple.mpegurl,
// audio/mpegurl and their x- forms); any other text is a page, in whatever encoding a server
// wrote it (UTF-8, UTF-16 with or without its mark, Latin-1 or another single-byte one); a
// body that begins as a document or an archive does is another file; the rest is media.
DownloadFetchedBody classifyDownloadBody(const QByteArray& contentType, const QByteArray& head);

// The first bytes of a file (up to kDownloadBodyHeadBytes); empty when it cannot be read.
QByteArray readDownloadBodyHead(const QString& path);

// The message for a download whose reply was not the media: `page` for a page, else the one
// for a file of another kind (a document, an archive, a picture).
QString downloadNotMediaMessage(DownloadFetchedBody fetched);

// The messages in the user's language; English while none is chosen (a download runs on its own).
const AppLocalizations& downloadMessages();
