#pragma once

#include <array>
#include <string_view>

// The languages of the message catalogue, in the order in which a language code is matched.
// Shared by the catalogue generator (which accepts a table only for these codes) and the lookup.
inline constexpr std::array<std::string_view, 20> kSupportedLanguageCodes{
    "ar", "de", "en", "es", "fi", "fr", "hi", "id", "it", "ja",
    "ko", "nl", "pl", "pt", "ru", "sv", "th", "tr", "vi", "zh",
};

// The table whose file declares the parameters and their types; every other table follows it.
inline constexpr std::string_view kTemplateLanguageCode = "en";
