/*
 * Holds the fixed language table and answers lookups by a linear scan over it. The table is a
 * function-local static, built on the first call to all() and shared by every later call and by
 * both lookups.
 */
#include "features/home/domain/entities/language_options.h"

const QList<LanguageOption>& LanguageOptions::all() {
    static const QList<LanguageOption> rows{
        {QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("🇺🇸")},
        {QStringLiteral("es"), QStringLiteral("Español"), QStringLiteral("🇪🇸")},
        {QStringLiteral("id"), QStringLiteral("Indonesia"), QStringLiteral("🇮🇩")},
        {QStringLiteral("fr"), QStringLiteral("Français"), QStringLiteral("🇫🇷")},
        {QStringLiteral("de"), QStringLiteral("Deutsch"), QStringLiteral("🇩🇪")},
        {QStringLiteral("zh"), QStringLiteral("中文"), QStringLiteral("🇨🇳")},
        {QStringLiteral("ja"), QStringLiteral("日本語"), QStringLiteral("🇯🇵")},
        {QStringLiteral("ko"), QStringLiteral("한국어"), QStringLiteral("🇰🇷")},
        {QStringLiteral("ru"), QStringLiteral("Русский"), QStringLiteral("🇷🇺")},
        {QStringLiteral("pt"), QStringLiteral("Português"), QStringLiteral("🇵🇹")},
        {QStringLiteral("it"), QStringLiteral("Italiano"), QStringLiteral("🇮🇹")},
        {QStringLiteral("tr"), QStringLiteral("Türkçe"), QStringLiteral("🇹🇷")},
        {QStringLiteral("vi"), QStringLiteral("Tiếng Việt"), QStringLiteral("🇻🇳")},
        {QStringLiteral("th"), QStringLiteral("ไทย"), QStringLiteral("🇹🇭")},
        {QStringLiteral("hi"), QStringLiteral("हिन्दी"), QStringLiteral("🇮🇳")},
        {QStringLiteral("ar"), QStringLiteral("العربية"), QStringLiteral("🇸🇦")},
        {QStringLiteral("pl"), QStringLiteral("Polski"), QStringLiteral("🇵🇱")},
        {QStringLiteral("nl"), QStringLiteral("Nederlands"), QStringLiteral("🇳🇱")},
        {QStringLiteral("sv"), QStringLiteral("Svenska"), QStringLiteral("🇸🇪")},
        {QStringLiteral("fi"), QStringLiteral("Suomi"), QStringLiteral("🇫🇮")},
    };
    // Returns a reference to the static, so callers iterate without copying the list.
    return rows;
}

QString LanguageOptions::flagOf(const QString& code) {
    // Codes match exactly and case-sensitively: "EN" or "en-US" miss and get the globe.
    for (const LanguageOption& row : all()) {
        if (row.code == code) {
            return row.flag;
        }
    }
    return QStringLiteral("🌐");
}

QString LanguageOptions::nameOf(const QString& code) {
    for (const LanguageOption& row : all()) {
        if (row.code == code) {
            return row.name;
        }
    }
    // For an unknown code the name falls back to "English" while flagOf gives the globe, so the
    // two lookups disagree on such codes.
    return QStringLiteral("English");
}
