#pragma once

#include <QString>
#include <QStringList>

// Which languages of the message catalogue draw the widest texts, measured rather than guessed:
// every message of every table is laid out in the app's typeface, and each language is scored
// by how much wider than English its texts are, key by key. Layout-fit tests take the first few
// of this ranking besides English. Needs a GUI application (font metrics).
struct CatalogueWidths {
    struct Language {
        QString code;
        double totalRatio = 0;  // sum over keys of width(language) / width(English)
        int widestKeys = 0;     // keys for which this language is the widest of all
    };

    // All supported languages but English, widest first (by the summed ratio).
    static QList<Language> rank();
    // The codes of the `count` widest languages, plus every language that is the widest for
    // more keys than any of those (so a language that is widest on a few long labels is kept).
    static QStringList widest(int count = 3);
};
