/*
 * Copies a string one UTF-16 unit at a time and keeps only the visible characters. Surrogate pairs
 * are decoded first, so a character outside the basic plane is judged whole. isBlankText trims
 * what survives.
 */
#include "infrastructure/shared/format/visible_text.h"

namespace {
// Letters by category, blank by design: the Hangul fillers, and the combining grapheme
// joiner, which joins nothing visible.
bool isBlankFiller(char32_t code) {
    return code == 0x034F || code == 0x115F || code == 0x1160 || code == 0x3164 || code == 0xFFA0;
}

bool isInvisible(char32_t code) {
    return QChar::category(code) == QChar::Other_Format || isBlankFiller(code);
}
}  // namespace

QString withoutInvisibleControls(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A well-formed pair is kept or dropped as one unit, and the loop then steps over its low
        // half.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text.at(i + 1));
            if (!isInvisible(code)) {
                kept.append(c).append(text.at(i + 1));
            }
            ++i;
            continue;
        }
        // A surrogate that reaches this point has no partner: a lone high half, or a low half with
        // no high half before it.
        if (c.isSurrogate() || isInvisible(c.unicode())) {
            continue;
        }
        kept.append(c);
    }
    return kept;
}

bool isBlankText(const QString& text) {
    return withoutInvisibleControls(text).trimmed().isEmpty();
}
