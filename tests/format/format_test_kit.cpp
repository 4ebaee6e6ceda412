/*
 * Sets up and tears down the download-flow view tests. init mutes the logger, makes animations
 * zero-length and sets the English locale. openWindow installs fake download and review services
 * as the shared instances, then shows a 1200x800 harness. A Window's destructor undoes those
 * settings.
 */
#include "format_test_kit.h"

#include <QTest>

#include "infrastructure/service/ffmpeg_download_service.h"
#include "infrastructure/service/review_service.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/locale_controller.h"
#include "platform/logging/logger.h"
#include "support/fake_ffmpeg_download_service.h"
#include "support/fake_review_service.h"
#include "support/test_environment.h"
#include "support/ui_test_kit.h"
#include "support/view_harness.h"

namespace FormatTestKit {

void init() {
    Logger::setConsoleEnabled(false);
    Motion::setDurationScale(0.0);
    // The sheets read their catalogue texts from the current locale, which the root view sets in the app.
    LocaleController::instance().setLocale(QStringLiteral("en"));
}

void click(QWidget* widget) {
    UiTestKit::click(widget);
}

Window::~Window() {
    // The harness is reset first, so the shown views are destroyed while the fake services are
    // still installed.
    harness.reset();
    FfmpegDownloadService::setInstance(nullptr);
    ReviewService::setInstance(nullptr);
    Motion::setManualClock(false);
}

std::unique_ptr<Window> openWindow() {
    auto w = std::make_unique<Window>();
    w->env = std::make_unique<TestEnvironment>();
    w->engine = std::make_shared<FakeFfmpegDownloadService>();
    FfmpegDownloadService::setInstance(w->engine);
    w->review = std::make_shared<FakeReviewService>();
    ReviewService::setInstance(w->review);
    w->harness = ViewHarness::shown(QSize(1200, 800));
    w->window = w->harness->window.get();
    w->host = w->harness->host;
    return w;
}

QWidget* topContentWidget(OverlayHost* host) {
    OverlayRoute* route = host->topRoute();
    // Null when there is no top route or it is hidden, so a hidden route's content is never
    // returned.
    return route && route->isShown() ? route->content() : nullptr;
}

}  // namespace FormatTestKit
