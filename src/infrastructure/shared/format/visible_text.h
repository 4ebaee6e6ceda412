#pragma once

#include <QString>

// `text` without the characters that are there but not seen: Unicode format controls
// (direction embeddings, overrides, isolates and marks, zero-width spaces and joiners, the
// byte-order mark, soft hyphens, tag characters), the blank Hangul fillers and unpaired
// surrogate halves. They make a name read differently from what it is, or look empty when it
// is not.
QString withoutInvisibleControls(const QString& text);

// True when `text` shows nothing: empty, white space and invisible controls only.
bool isBlankText(const QString& text);
