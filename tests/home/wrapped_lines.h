#pragma once

#include <QFont>
#include <QString>

// The lines `text` takes when wrapped at `width` (between words, inside one only when needed).
int wrappedLines(const QString& text, const QFont& font, int width);
