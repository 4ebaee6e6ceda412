/*
 * Builds the rows of QTest data-driven tests from three widths, both themes and three languages.
 * Each helper adds its columns in its own order and names its rows from the same values. Widths
 * and themes always come from forEachWidthAndTheme, light before dark.
 */
#include "support/view_rows.h"

#include <QTest>

namespace ViewRows {

const QList<int>& widths() {
    // Built once, on the first call.
    static const QList<int> kWidths{640, 720, 960};
    return kWidths;
}

const char* themeName(bool dark) {
    return dark ? "dark" : "light";
}

void addWidthThemeRows(const char* separator, const QList<int>& widths) {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    forEachWidthAndTheme(
        [separator](int width, bool dark) {
            // With the defaults this gives "640-light", "640-dark", "720-light", and so on: six
            // rows.
            QTest::addRow("%d%s%s", width, separator, themeName(dark)) << width << dark;
        },
        widths);
}

const QList<const char*>& languages() {
    static const QList<const char*> kLanguages{"en", "de", "ar"};
    return kLanguages;
}

void addLanguageWidthThemeRows(const char* separator) {
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    for (const char* language : languages()) {
        forEachWidthAndTheme([language, separator](int width, bool dark) {
            // Six rows per language, eighteen in all; with separator "_" the first is
            // "en_640_light".
            QTest::addRow("%s%s%d%s%s", language, separator, width, separator, themeName(dark))
                << QString::fromLatin1(language) << width << dark;
        });
    }
}

void addWidthThemeLocaleRows() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("locale");
    for (const char* locale : languages()) {
        forEachWidthAndTheme([locale](int width, bool dark) {
            // Row names use spaces, and the locale is the last column.
            QTest::addRow("%s %d %s", locale, width, themeName(dark))
                << width << dark << QString::fromLatin1(locale);
        });
    }
}

void addWidthThemeLanguageRows() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("language");
    forEachWidthAndTheme([](int width, bool dark) {
        for (const char* language : languages()) {
            // The languages vary innermost here, unlike the other helpers where they vary
            // outermost.
            QTest::addRow("%d-%s-%s", width, themeName(dark), language)
                << width << dark << QString::fromLatin1(language);
        }
    });
}

void forEachWidthAndTheme(const std::function<void(int width, bool dark)>& visit, const QList<int>& widths) {
    for (const int width : widths) {
        // For each width, light (false) is visited before dark; an empty widths list visits
        // nothing.
        for (const bool dark : {false, true}) {
            visit(width, dark);
        }
    }
}

}  // namespace ViewRows
