/*
 * Fills AppConfig with the production flavor and the values EnvProduction supplies, then hands
 * start-up to bootstrap.
 */
#include "main_production.h"

#include "app/app.h"
#include "bootstrap.h"
#include "infrastructure/env/app_config.h"
#include "infrastructure/env/env_production.h"

namespace {
// Passed to bootstrap as a factory, so App is built only when bootstrap calls it, after AppConfig
// is filled.
QCoro::Task<QWidget*> buildRootView() {
    co_return new App();
}
}  // namespace

QCoro::Task<> appMain(QWidget* host) {
    const QString baseUrl = EnvProduction::baseUrl();
    const QString appName = EnvProduction::appName();
    const QString secret = EnvProduction::requestSignatureSecret();
    AppConfig::setFlavor(Flavor::production);
    AppConfig::setBaseUrl(baseUrl);
    AppConfig::setAppName(appName);
    AppConfig::setRequestSignatureSecret(secret);
    co_await bootstrap(buildRootView, host);
}
