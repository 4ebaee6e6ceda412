/*
 * Lays out every catalogue message of each supported language but English in the app's 14 px,
 * weight 500 text style and scores each language against English, key by key; widest() then picks
 * from that ranking. Each table is looked up once and kept for the whole scan.
 */
#include "support/catalogue_widths.h"

#include <QFontMetricsF>

#include <algorithm>
#include <map>
#include <memory>

#include "infrastructure/shared/theme/app_fonts.h"
#include "infrastructure/shared/theme/text_style.h"
#include "l10n/app_localizations.h"
#include "l10n/message_catalogue_entry.h"

namespace {

// Plurals and parameters are filled with values that read like the ones views show.
QString messageOf(const AppLocalizations& table, const MessageCatalogueEntry& entry) {
    // Each entry holds a member pointer matching its kind; integer and plural messages both get
    // 12, text messages a sample title.
    switch (entry.kind) {
        case MessageCatalogueEntry::Kind::Plain:
            return (table.*entry.plain)();
        case MessageCatalogueEntry::Kind::Integer:
        case MessageCatalogueEntry::Kind::Plural:
            return (table.*entry.withInteger)(12);
        case MessageCatalogueEntry::Kind::Text:
            return (table.*entry.withText)(QStringLiteral("Summer trip"));
    }
    // Reached only for a kind outside the four cases.
    return {};
}

}  // namespace

QList<CatalogueWidths::Language> CatalogueWidths::rank() {
    AppFonts::ensureLoaded();
    const QFontMetricsF metrics(TextStyle{.size = 14, .weight = 500}.font());
    const auto english = lookupAppLocalizations(QStringLiteral("en"));
    const auto entries = messageCatalogueEntries();

    // std::map keeps the codes sorted, which decides ties in the scan below.
    std::map<QString, std::unique_ptr<AppLocalizations>> tables;
    for (const QString& code : AppLocalizations::supportedLanguageCodes()) {
        if (code != QStringLiteral("en")) {
            tables.emplace(code, lookupAppLocalizations(code));
        }
    }
    std::map<QString, Language> scores;
    for (const auto& [code, table] : tables) {
        scores[code].code = code;
    }
    for (const MessageCatalogueEntry& entry : entries) {
        // English width is floored at 1 so an empty English message cannot divide by zero.
        // Example: English at 100 px and German at 130 px adds 1.3 to German's total.
        const qreal base = std::max<qreal>(1, metrics.horizontalAdvance(messageOf(*english, entry)));
        QString widestCode;
        qreal widest = 0;
        for (const auto& [code, table] : tables) {
            const qreal width = metrics.horizontalAdvance(messageOf(*table, entry));
            scores[code].totalRatio += width / base;
            // The strict comparison keeps the first code in map order on a tie; when every width
            // is 0 no language gets the key.
            if (width > widest) {
                widest = width;
                widestCode = code;
            }
        }
        if (!widestCode.isEmpty()) {
            ++scores[widestCode].widestKeys;
        }
    }
    QList<Language> ranked;
    for (auto& [code, language] : scores) {
        ranked << language;
    }
    std::sort(ranked.begin(), ranked.end(),
              [](const Language& a, const Language& b) { return a.totalRatio > b.totalRatio; });
    return ranked;
}

QStringList CatalogueWidths::widest(int count) {
    const QList<Language> ranked = rank();
    QStringList codes;
    // The smallest widest-key count among the first count languages; it stays at the int maximum
    // when count is 0, so then no extra language qualifies.
    int fewestWidestKeys = std::numeric_limits<int>::max();
    for (int i = 0; i < std::min<qsizetype>(count, ranked.size()); ++i) {
        codes << ranked[i].code;
        fewestWidestKeys = std::min(fewestWidestKeys, ranked[i].widestKeys);
    }
    for (const Language& language : ranked) {
        // Example: top three with 5, 2 and 7 widest keys give 2, so a lower-ranked language widest
        // on 3 keys is added as well.
        if (!codes.contains(language.code) && language.widestKeys > fewestWidestKeys) {
            codes << language.code;
        }
    }
    return codes;
}
