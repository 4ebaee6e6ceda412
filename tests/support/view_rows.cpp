#include "support/view_rows.h"

#include <QTest>

namespace ViewRows {

const QList<int>& widths() {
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
            QTest::addRow("%d%s%s", width, separator, themeName(dark)) << width << dark;
        },
        widths);
}

void forEachWidthAndTheme(const std::function<void(int width, bool dark)>& visit, const QList<int>& widths) {
    for (const int width : widths) {
        for (const bool dark : {false, true}) {
            visit(width, dark);
        }
    }
}

}  // namespace ViewRows
