#include "infrastructure/service/download_fetched_body.h"

#include <QFile>
#include <algorithm>
#include <iterator>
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

bool isTextByte(unsigned byte) {
    return byte >= 0x20 ? byte != 0x7F : byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
}

// Text as servers write their pages and messages: without control bytes besides the white
// space. Every media container starts with bytes outside that within its first few bytes (box
// sizes, NULs, sync words). UTF-8 is the usual encoding, but a byte above 0x7F that is no UTF-8
// is still text in Latin-1 or another single-byte encoding.
bool isSingleByteText(const QByteArray& head) {
    return !head.isEmpty() && std::all_of(head.cbegin(), head.cend(),
                                          [](char c) { return isTextByte(static_cast<unsigned char>(c)); });
}

// A page in UTF-16 (Windows servers write it so): with its mark, or ASCII with a NUL beside every
// character. Its characters are judged as text like any other, and a page's markup makes at
// least half of them ASCII, which binary data paired into units never is.
bool isUtf16Text(const QByteArray& head) {
    bool bigEndian = false;
    qsizetype from = 0;
    if (head.startsWith("\xFF\xFE")) {
        from = 2;
    } else if (head.startsWith("\xFE\xFF")) {
        from = 2;
        bigEndian = true;
    } else if (head.size() >= 8 && head.at(1) == '\0' && head.at(0) != '\0') {
        from = 0;
    } else if (head.size() >= 8 && head.at(0) == '\0' && head.at(1) != '\0') {
        bigEndian = true;
    } else {
        return false;
    }
    const qsizetype units = (head.size() - from) / 2;
    if (units < 2) {
        return false;
    }
    qsizetype ascii = 0;
    for (qsizetype i = 0; i < units; ++i) {
        const auto first = static_cast<unsigned char>(head.at(from + 2 * i));
        const auto second = static_cast<unsigned char>(head.at(from + 2 * i + 1));
        const unsigned unit = bigEndian ? (first << 8 | second) : (second << 8 | first);
        if (unit < 0x80) {
            if (!isTextByte(unit)) {
                return false;
            }
            ++ascii;
        } else if (unit < 0xA0 || unit >= 0xFFFE) {
            return false;  // C1 controls, non-characters
        }
    }
    return 2 * ascii >= units;
}

bool isText(const QByteArray& head) {
    return isSingleByteText(head) || isUtf16Text(head);
}

// Files that servers send in place of media and that no media reader takes: documents and
// archives, told by their first bytes.
bool isOtherFile(const QByteArray& head) {
    static const QByteArray kSignatures[] = {
        QByteArray("%PDF-"),                                // PDF
        QByteArray("PK\x03\x04", 4),                        // ZIP, and the office documents in one
        QByteArray("PK\x05\x06", 4),                        // an empty ZIP
        QByteArray("Rar!\x1A\x07", 6),                      // RAR
        QByteArray("7z\xBC\xAF\x27\x1C", 6),                // 7-Zip
        QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8),  // old office documents
        QByteArray("\x1F\x8B", 2),                          // gzip data sent as it is
    };
    return std::any_of(std::begin(kSignatures), std::end(kSignatures),
                       [&head](const QByteArray& signature) { return head.startsWith(signature); });
}
}  // namespace

DownloadFetchedBody classifyDownloadBody(const QByteArray& contentType, const QByteArray& head) {
    const QByteArray body = withoutByteOrderMark(head);
    if (body.trimmed().startsWith("#EXTM3U")) {
        return DownloadFetchedBody::hlsPlaylist;
    }
    if (isOtherFile(body)) {
        return DownloadFetchedBody::otherFile;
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

QString downloadNotMediaMessage(DownloadFetchedBody fetched) {
    return fetched == DownloadFetchedBody::page ? downloadMessages().downloadServerSentPage()
                                                : downloadMessages().downloadServerSentOtherFile();
}
