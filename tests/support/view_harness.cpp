/*
 * Builds a top-level window that hosts views the way the app does: services attached to the
 * window, an overlay host parented to it, and a blank page set first. The accessors read what the
 * host currently shows, such as toasts, the top route, the snack bar and the loading overlay. shot
 * settles events before grabbing the window. The free functions prepare locale, animations and
 * fonts once per program.
 */
#include "support/view_harness.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include "infrastructure/di/app_services.h"
#include "infrastructure/shared/theme/app_fonts.h"
#include "infrastructure/shared/theme/app_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/neo_loader.h"
#include "infrastructure/shared/views/neo_loading_overlay.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/services_scope.h"
#include "infrastructure/shared/views/toast_view.h"
#include "l10n/locale_controller.h"

ViewHarness::ViewHarness(QSize size) : window(std::make_unique<QWidget>()) {
    window->resize(size);
    // This runs before any view is made in the window.
    provideServices(AppServices::fromProcess());
    host = new OverlayHost(window.get());
    page = new QWidget();
    host->setPage(page);
}

ViewHarness::~ViewHarness() = default;

std::unique_ptr<ViewHarness> ViewHarness::shown(QSize size, std::optional<bool> dark) {
    // The views under test read the catalogue from the current locale, as the root view sets it.
    LocaleController::instance().setLocale(QStringLiteral("en"));
    auto harness = std::make_unique<ViewHarness>(size);
    if (dark) {
        harness->useTheme(*dark);
    }
    harness->window->show();
    (void)QTest::qWaitForWindowExposed(harness->window.get());
    return harness;
}

void ViewHarness::setPage(QWidget* content) {
    host->setPage(content);
    page = content;
    // The content is shown here only when the window is already on screen; otherwise the show
    // below brings it up with the window.
    if (window->isVisible()) {
        content->show();
    }
    window->show();
    // One round of events lets the new page lay out before the test inspects it.
    QApplication::processEvents();
}

void ViewHarness::provideServices(const AppServices& services) {
    ServicesScope::provide(window.get(), services);
}

void ViewHarness::useTheme(bool dark) {
    ThemeScope::set(window.get(), dark ? AppTheme::dark() : AppTheme::light());
}

QStringList ViewHarness::toastMessages() const {
    QStringList messages;
    for (QWidget* w : host->toasts()) {
        if (auto* toast = qobject_cast<ToastView*>(w)) {
            messages << toast->message();
        }
    }
    return messages;
}

OverlayRoute* ViewHarness::topRoute() const {
    return host->topRoute();
}

QWidget* ViewHarness::topContent() const {
    OverlayRoute* route = host->topRoute();
    // A route that exists but is not shown counts as no content.
    return route && route->isShown() ? route->content() : nullptr;
}

QString ViewHarness::snackText() const {
    return snackBarText(host);
}

QColor ViewHarness::snackColor() const {
    QWidget* snack = host->currentSnackBar();
    if (!snack) {
        return QColor();
    }
    const QImage image = snack->grab().toImage();
    // Samples the middle column, 4 pixels down, of the snack bar's own rendering: a 320-wide bar
    // is read at (160, 4).
    return image.pixelColor(image.width() / 2, 4);
}

QString snackBarText(OverlayHost* host) {
    // A null host, or a current snack bar that is no SnackBarView, both give an empty text.
    auto* snack = host ? qobject_cast<SnackBarView*>(host->currentSnackBar()) : nullptr;
    return snack ? snack->message() : QString();
}

QString ViewHarness::loadingCaption() const {
    auto* overlay = qobject_cast<NeoLoadingOverlay*>(topContent());
    return overlay ? overlay->loader()->message() : QString();
}

QImage ViewHarness::shot(const QString& name) const {
    settleViews();
    const QImage image = window->grab().toImage();
    saveScreenshot(image, name);
    return image;
}

void prepareViewTests() {
    LocaleController::instance().setLocale(QStringLiteral("en"));
    Motion::setDurationScale(0.0);
    AppFonts::ensureLoaded();
}

void settleViews(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
    }
}

void saveScreenshot(const QImage& image, const QString& name) {
    // When the variable is unset or empty, nothing is written. Otherwise a missing folder is
    // created, and the result of save is not checked.
    const QString dir = qEnvironmentVariable("KLIPVANE_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + QLatin1Char('/') + name);
    }
}
