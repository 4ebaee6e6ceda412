#pragma once

#include <QString>
#include <optional>

#include "infrastructure/env/flavor.h"

// Process-wide configuration, set once by main before anything reads it. Reading a field
// that was never set throws LateInitializationError.
class AppConfig {
public:
    AppConfig() = delete;

    static Flavor flavor();
    static QString baseUrl();
    static QString appName();
    static QString requestSignatureSecret();
    static bool isDevelopment();

    static void setFlavor(Flavor flavor);
    static void setBaseUrl(const QString& value);
    static void setAppName(const QString& value);
    static void setRequestSignatureSecret(const QString& value);

    // Forgets every value (tests only).
    static void reset();

private:
    static std::optional<Flavor> s_flavor;
    static std::optional<QString> s_baseUrl;
    static std::optional<QString> s_appName;
    static std::optional<QString> s_requestSignatureSecret;
};
