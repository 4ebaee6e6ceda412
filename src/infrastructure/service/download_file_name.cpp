/*
 * Builds a download's file name: downloadFileBaseName cleans the title, downloadFileExtension maps
 * the format label, and generateDownloadFileName joins them with the time.
 */
#include "infrastructure/service/download_file_name.h"

#include "infrastructure/shared/format/visible_text.h"

namespace {
constexpr int kMaxBaseLength = 50;

bool isReplaced(QChar c) {
    switch (c.unicode()) {
        case u'<':
        case u'>':
        case u':':
        case u'"':
        case u'/':
        case u'\\':
        case u'|':
        case u'?':
        case u'*':
            return true;
        default:
            // Control characters (newline, tab, the C1 set and the rest) never belong in a name.
            return c.category() == QChar::Other_Control;
    }
}
}  // namespace

QString downloadFileBaseName(const std::optional<QString>& title) {
    QString base = title ? withoutInvisibleControls(*title) : QString();
    for (QChar& c : base) {
        if (isReplaced(c)) {
            c = QLatin1Char(' ');
        }
    }
    // This runs after the replacement, so "a: b" becomes "a  b" and then "a b".
    base = base.simplified();
    // A leading dot hides the file from file managers and listings.
    qsizetype start = 0;
    // Spaces are skipped along with dots, so ". .x" is left as "x".
    while (start < base.size() &&
           (base.at(start) == QLatin1Char('.') || base.at(start) == QLatin1Char(' '))) {
        ++start;
    }
    base.remove(0, start);
    if (base.size() > kMaxBaseLength) {
        int cut = kMaxBaseLength;
        // When unit 50 is a high surrogate the cut moves to 49, keeping the pair whole; trimming
        // then drops a space the cut ends on.
        if (base.at(cut - 1).isHighSurrogate()) {
            --cut;
        }
        base = base.left(cut).trimmed();
    }
    return base.isEmpty() ? QStringLiteral("download") : base;
}

QString downloadFileExtension(const QString& format) {
    const QString lower = format.toLower();
    if (lower.contains(QLatin1String("mp3"))) {
        return QStringLiteral("mp3");
    }
    if (lower.contains(QLatin1String("mp4")) || lower.contains(QLatin1String("best quality"))) {
        return QStringLiteral("mp4");
    }
    // This test is case-sensitive, so "1080p" gives mp4.
    if (format.contains(QLatin1String("Original")) || format.contains(QLatin1Char('p'))) {
        return QStringLiteral("mp4");
    }
    // Any other label becomes its lower-cased, trimmed self, so " WEBM " gives "webm".
    return lower.trimmed();
}

QString generateDownloadFileName(const std::optional<QString>& title, const QString& format, qint64 nowMs) {
    // For example the title "My: Clip", the format "Best Quality" and the time 123 give "My
    // Clip_123.mp4".
    return downloadFileBaseName(title) + QLatin1Char('_') + QString::number(nowMs) + QLatin1Char('.') +
           downloadFileExtension(format);
}
