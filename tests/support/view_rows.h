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

// The languages every view is drawn in: "en", "de" and "ar" (the right-to-left one last).
const QList<const char*>& languages();

// Adds the columns "language" (QString), "width" (int) and "dark" (bool) and a row for each
// language, each width of it in both themes: "en<separator>640<separator>light", ...
void addLanguageWidthThemeRows(const char* separator = "-");

// Adds the columns "width" (int), "dark" (bool) and "locale" (QString) and a row for each
// language, each width of it in both themes: "en 640 light", "en 640 dark", ...
void addWidthThemeLocaleRows();

// Adds the columns "width" (int), "dark" (bool) and "language" (QString) and a row for each
// width, in both themes, in each language: "640-light-en", "640-light-de", ...
void addWidthThemeLanguageRows();

// Calls `visit` for each width in both themes, light first: (640, false), (640, true), ...
void forEachWidthAndTheme(const std::function<void(int width, bool dark)>& visit,
                          const QList<int>& widths = ViewRows::widths());

}  // namespace ViewRows
