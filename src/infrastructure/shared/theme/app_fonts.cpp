/*
 * Registers the application's fonts with Qt's font database on first use and caches their family
 * names in one static record. Every getter calls ensureLoaded. It loads only once a GUI
 * application exists; after that, later calls just read the cache. A failure is logged and leaves
 * the default name in place: "Sora" for text, empty for icons.
 */
#include "infrastructure/shared/theme/app_fonts.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <cmath>

#include "platform/logging/logger.h"

// Outside any namespace, as the resource initialiser requires.
static void initFontResources() {
    Q_INIT_RESOURCE(fonts);
}

namespace {
const char* const kIconFontPath =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

struct LoadedFonts {
    bool loaded = false;
    QString sora = QStringLiteral("Sora");
    QString icons;
};

LoadedFonts& fonts() {
    static LoadedFonts f;
    return f;
}

void load() {
    auto& f = fonts();
    // The record is marked loaded before anything is tried, so a failed load is never retried and
    // each missing font is logged only once.
    f.loaded = true;
    initFontResources();
    const QStringList faces = QDir(QStringLiteral(":/fonts")).entryList({QStringLiteral("Sora_*.ttf")});
    if (faces.isEmpty()) {
        Logger::error(QStringLiteral("⚠️ [Fonts] The Sora faces are missing from the resources"),
                      QString());
    }
    for (const QString& face : faces) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + face);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // addApplicationFont returns -1 when it fails. The family list is checked as well, so an
        // id that reports no family also counts as a failure.
        if (id < 0 || families.isEmpty()) {
            Logger::error(QStringLiteral("⚠️ [Fonts] Could not load ") + face, QString());
            continue;
        }
        // Only the regular face's family name is recorded. The other faces are registered but not
        // named here.
        if (face.contains(QStringLiteral("400Regular"))) {
            f.sora = families.first();
        }
    }
    const QString iconPath = QString::fromLatin1(kIconFontPath);
    if (QFile::exists(iconPath)) {
        const int id = QFontDatabase::addApplicationFont(iconPath);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) {
            f.icons = families.first();
        }
    }
    if (f.icons.isEmpty()) {
        Logger::error(QStringLiteral("⚠️ [Fonts] The Material Design icon font is missing: ") + iconPath,
                      QString());
    }
}
}  // namespace

void AppFonts::ensureLoaded() {
    // Before a QGuiApplication exists nothing is loaded, and the getters return the defaults. A
    // later call then performs the load.
    if (!fonts().loaded && QGuiApplication::instance()) {
        load();
    }
}

QString AppFonts::soraFamily() {
    ensureLoaded();
    return fonts().sora;
}

QString AppFonts::iconFamily() {
    ensureLoaded();
    return fonts().icons;
}

QFont AppFonts::iconFont(qreal pixelSize) {
    QFont font(iconFamily());
    // The size is rounded and kept at least 1, because QFont ignores a pixel size below 1. A size
    // of 0.4 gives 1, and 23.6 gives 24.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    // This stops Qt from drawing a glyph from another font when the icon font lacks it.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}
