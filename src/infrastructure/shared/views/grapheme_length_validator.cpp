/*
 * Caps a text field at a number of grapheme clusters rather than UTF-16 code units. `count` and
 * `truncated` both walk the text with a grapheme boundary finder. `validate` uses them together
 * with the last accepted text, so typing into a full field is refused while an over-long edit made
 * into a field with room is cut to fit.
 */
#include "infrastructure/shared/views/grapheme_length_validator.h"

#include <QTextBoundaryFinder>
#include <algorithm>

GraphemeLengthValidator::GraphemeLengthValidator(int maximum, QObject* parent)
    : QValidator(parent), m_maximum(maximum) {}

int GraphemeLengthValidator::count(const QString& text) {
    if (text.isEmpty()) {
        return 0;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int clusters = 0;
    // Each boundary after the start closes one cluster, and -1 means the end was passed; "e" plus
    // a combining accent yields one boundary, so it counts as 1.
    while (finder.toNextBoundary() != -1) {
        ++clusters;
    }
    return clusters;
}

QString GraphemeLengthValidator::truncated(const QString& text, int maximum) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < maximum; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // A text with fewer clusters than `maximum` runs out of boundaries and comes back whole; a
        // `maximum` of 0 or less skips the loop and gives an empty string.
        if (next == -1) {
            return text;
        }
        end = next;
    }
    return text.left(end);
}

QValidator::State GraphemeLengthValidator::validate(QString& input, int& pos) const {
    if (count(input) <= m_maximum) {
        m_accepted = input;
        return Acceptable;
    }
    // A full field takes nothing more; one with room keeps what fits.
    if (count(m_accepted) >= m_maximum) {
        return Invalid;
    }
    input = truncated(input, m_maximum);
    // The cut can leave the cursor past the new end, so it is pulled back to it.
    pos = std::min<int>(pos, int(input.size()));
    m_accepted = input;
    return Acceptable;
}
