/*
 * Picks the largest binary unit that does not exceed the count and prints the count in it, in
 * whole bytes below 1024 and with one decimal above.
 */
#include "infrastructure/shared/format/file_size_text.h"

QString formatFileSize(qint64 bytes) {
    constexpr qint64 kb = 1024;
    constexpr qint64 mb = kb * 1024;
    constexpr qint64 gb = mb * 1024;
    if (bytes < kb) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    if (bytes < mb) {
        // 1536 bytes divide to 1.5 and print as "1.5 KB".
        return QString::number(double(bytes) / kb, 'f', 1) + QStringLiteral(" KB");
    }
    if (bytes < gb) {
        return QString::number(double(bytes) / mb, 'f', 1) + QStringLiteral(" MB");
    }
    return QString::number(double(bytes) / gb, 'f', 1) + QStringLiteral(" GB");
}
