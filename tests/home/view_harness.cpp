/*
 * Builds a test window holding an OverlayHost, installs and shows a page in it, and reads back
 * what the host shows: toast texts, the top route and the caption of a loading overlay.
 * prepareViewTests fixes the locale, motion scale and fonts once per test program.
 */
#include "view_harness.h"

#include <QApplication>
#include <QTest>

#include "app/theme/app_fonts.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/neo_loader.h"
#include "infrastructure/shared/views/neo_loading_overlay.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/toast_view.h"
#include "l10n/locale_controller.h"

// The host is a child of the window, so Qt deletes it together with the window.
ViewHarness::ViewHarness(QSize size) : window(std::make_unique<QWidget>()) {
    window->resize(size);
    host = new OverlayHost(window.get());
}

ViewHarness::~ViewHarness() = default;

void ViewHarness::setPage(QWidget* content) {
    host->setPage(content);
    window->show();
    // Processing events once lets the show and the first layout happen before the caller looks at
    // the page.
    QApplication::processEvents();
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

QString ViewHarness::loadingCaption() const {
    OverlayRoute* route = host->topRoute();
    // No route, or a route that is not shown, gives an empty caption. So does a top route whose
    // content is not a NeoLoadingOverlay.
    if (!route || !route->isShown()) {
        return {};
    }
    auto* overlay = qobject_cast<NeoLoadingOverlay*>(route->content());
    return overlay ? overlay->loader()->message() : QString();
}

void prepareViewTests() {
    LocaleController::instance().setLocale(QStringLiteral("en"));
    Motion::setDurationScale(0.0);
    AppFonts::ensureLoaded();
}
