#include "infrastructure/service/download_fetched_body.h"

#include <QFile>
#include <QStringDecoder>
#include <memory>

#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"

namespace {
QByteArray withoutByteOrderMark(const QByteArray& head) {
    return head.startsWith("\xEF\xBB\xBF") ? head.mid(3) : head;
}

bool isHlsContentType(const QByteArray& contentType) {
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    return type == "application/vnd.apple.mpegurl" || type == "application/x-mpegurl" ||
           type == "audio/mpegurl" || type == "audio/x-mpegurl";
}

// Text as servers write their pages and messages: UTF-8 (or ASCII) without control bytes
// besides the white space. Every media container starts with bytes outside that within its
// first few bytes (box sizes, NULs, sync words).
bool isText(const QByteArray& head) {
    if (head.isEmpty()) {
        return false;
    }
    for (const char c : head) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f') {
            return false;
        }
        if (byte == 0x7F) {
            return false;
        }
    }
    // A character cut at the end of the head is no error: the decoder keeps it for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(head);
    Q_UNUSED(decoded);
    return !decoder.hasError();
}
}  // namespace

DownloadFetchedBody classifyDownloadBody(const QByteArray& contentType, const QByteArray& head) {
    const QByteArray body = withoutByteOrderMark(head);
    if (body.trimmed().startsWith("#EXTM3U")) {
        return DownloadFetchedBody::hlsPlaylist;
    }
    if (!isText(body)) {
        return DownloadFetchedBody::media;
    }
    return isHlsContentType(contentType) ? DownloadFetchedBody::hlsPlaylist : DownloadFetchedBody::page;
}

QByteArray readDownloadBodyHead(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.read(kDownloadBodyHeadBytes);
}

const AppLocalizations& downloadMessages() {
    if (const std::shared_ptr<const AppLocalizations> current = LocaleController::instance().current()) {
        // The controller keeps the table until the language changes.
        return *current;
    }
    static const std::unique_ptr<AppLocalizations> english = lookupAppLocalizations(QStringLiteral("en"));
    return *english;
}
