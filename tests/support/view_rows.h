#pragma once

#include <QList>
#include <functional>

// The window widths every view is drawn at (the narrow end of 640-1280, a common half screen
// and a roomy one) and the two themes, as the rows of a data-driven view test.
namespace ViewRows {

// 640, 720 and 960.
const QList<int>& widths();
// "light" or "dark".
const char* themeName(bool dark);

// Adds the columns "width" (int) and "dark" (bool) and a row for each width in both themes,
// light first, named "<width><separator><light|dark>".
void addWidthThemeRows(const char* separator = "-", const QList<int>& widths = ViewRows::widths());

// Calls `visit` for each width in both themes, light first: (640, false), (640, true), ...
void forEachWidthAndTheme(const std::function<void(int width, bool dark)>& visit,
                          const QList<int>& widths = ViewRows::widths());

}  // namespace ViewRows
