/*
 * Keeps the process-wide configuration in static optionals. Each getter goes through require(),
 * which throws LateInitializationError naming the field until that field's setter has run; reset()
 * empties every field again.
 */
#include "infrastructure/env/app_config.h"

#include "platform/core/app_exception.h"
#include "platform/logging/log_text.h"

std::optional<Flavor> AppConfig::s_flavor;
std::optional<QString> AppConfig::s_baseUrl;
std::optional<QString> AppConfig::s_appName;
std::optional<QString> AppConfig::s_requestSignatureSecret;

namespace {
// Returns a reference into the static optional; the getters copy the value out.
template <class T>
const T& require(const std::optional<T>& field, const char* name) {
    if (!field) {
        throw LateInitializationError(QString::fromLatin1(name));
    }
    return *field;
}
}  // namespace

Flavor AppConfig::flavor() {
    return require(s_flavor, "flavor");
}
QString AppConfig::baseUrl() {
    return require(s_baseUrl, "baseUrl");
}
QString AppConfig::appName() {
    return require(s_appName, "appName");
}
QString AppConfig::requestSignatureSecret() {
    return require(s_requestSignatureSecret, "requestSignatureSecret");
}
// Throws like flavor() when no flavour has been set. Any flavour other than production counts as
// development.
bool AppConfig::isDevelopment() {
    return flavor() != Flavor::production;
}

void AppConfig::setFlavor(Flavor flavor) {
    s_flavor = flavor;
}
void AppConfig::setBaseUrl(const QString& value) {
    s_baseUrl = value;
}
void AppConfig::setAppName(const QString& value) {
    s_appName = value;
}
void AppConfig::setRequestSignatureSecret(const QString& value) {
    s_requestSignatureSecret = value;
    // The trimmed secret is also registered with LogText under a fixed name; reset() clears that
    // entry by setting it to an empty value.
    LogText::setSecret(QStringLiteral("requestSignatureSecret"), value.trimmed());
}

void AppConfig::reset() {
    s_flavor.reset();
    s_baseUrl.reset();
    s_appName.reset();
    s_requestSignatureSecret.reset();
    LogText::setSecret(QStringLiteral("requestSignatureSecret"), {});
}
