/*
 * Counts how many lines QTextLayout produces for a text at a given width, by laying it out one
 * line at a time.
 */
#include "wrapped_lines.h"

#include <QTextLayout>

int wrappedLines(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    // Each line gets its width before the next is created, which fixes where it breaks. createLine
    // returns an invalid line once the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}
