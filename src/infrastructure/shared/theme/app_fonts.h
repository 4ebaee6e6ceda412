#pragma once

#include <QFont>
#include <QString>

// Loads the application's typefaces once per process: the Sora faces from the resources and
// the Material Design icon font from the system. Safe to call often; needs a GUI application.
class AppFonts {
public:
    static void ensureLoaded();
    // The family name the Sora faces report ("Sora" when they could not be loaded).
    static QString soraFamily();
    // The icon font's family, empty when the font is missing.
    static QString iconFamily();
    static QFont iconFont(qreal pixelSize);
};
