/*
 * Builds a shown top-level widget with an overlay host and a chosen theme for view tests, plus
 * helpers that read the top route, the current snack bar and screenshots. The constructor sets the
 * theme on the window before creating the host, then waits for the window to be exposed so later
 * grabs paint real pixels. capturePath starts a coroutine that stores a task's result in a shared
 * outcome, which the test polls.
 */
#include "gallery_test_window.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include "app/theme/app_fonts.h"
#include "app/theme/app_theme.h"
#include "app/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/toast_view.h"
#include "l10n/locale_controller.h"
#include "platform/logging/logger.h"

GalleryTestWindow::GalleryTestWindow(QSize size, bool dark) : window(std::make_unique<QWidget>()) {
    window->resize(size);
    ThemeScope::set(window.get(), dark ? AppTheme::dark() : AppTheme::light());
    // The host is parented to the window, so the window's unique_ptr owns it and destroys it along
    // with everything it shows.
    host = new OverlayHost(window.get());
    host->setPage(new QWidget());
    // The exposure result is discarded, so a window that never gets exposed does not fail here.
    window->show();
    (void)QTest::qWaitForWindowExposed(window.get());
}

GalleryTestWindow::~GalleryTestWindow() = default;

QWidget* GalleryTestWindow::topContent() const {
    OverlayRoute* route = host->topRoute();
    // Null when there is no route or when the top route is not shown yet.
    return route && route->isShown() ? route->content() : nullptr;
}

QString GalleryTestWindow::snackText() const {
    auto* snack = qobject_cast<SnackBarView*>(host->currentSnackBar());
    // An empty string when there is no snack bar or it is not a SnackBarView.
    return snack ? snack->message() : QString();
}

QColor GalleryTestWindow::snackColor() const {
    QWidget* snack = host->currentSnackBar();
    if (!snack) {
        return QColor();
    }
    const QImage image = snack->grab().toImage();
    // Samples the horizontal centre, four pixels below the top edge: for a 300 px wide bar this
    // reads pixel (150, 4).
    return image.pixelColor(image.width() / 2, 4);
}

QImage GalleryTestWindow::shot(const QString& name) const {
    // Five rounds of event processing let pending layout and paint events run before the grab.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    const QImage image = window->grab().toImage();
    const QString dir = qEnvironmentVariable("KLIPVANE_SCREENSHOT_DIR");
    // A file is written only when the variable is non-empty, and the result of save is not
    // checked.
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        image.save(dir + QLatin1Char('/') + name);
    }
    return image;
}

void prepareGalleryViewTests() {
    Logger::setConsoleEnabled(false);
    LocaleController::instance().setLocale(QStringLiteral("en"));
    // A zero duration scale makes animated changes settle at once, so tests can check end states
    // directly.
    Motion::setDurationScale(0.0);
    AppFonts::ensureLoaded();
}

void clickWidget(QWidget* widget) {
    QTest::mousePress(widget, Qt::LeftButton, {}, widget->rect().center());
    QTest::mouseRelease(widget, Qt::LeftButton, {}, widget->rect().center());
}

namespace {
QCoro::Task<> record(QCoro::Task<std::optional<QString>> task, std::shared_ptr<PathOutcome> outcome) {
    outcome->value = co_await std::move(task);
    outcome->done = true;
}
}  // namespace

std::shared_ptr<PathOutcome> capturePath(QCoro::Task<std::optional<QString>> task) {
    auto outcome = std::make_shared<PathOutcome>();
    // The returned task is not kept; callers poll outcome->done, and the shared_ptr keeps the
    // outcome alive while the coroutine still runs.
    record(std::move(task), outcome);
    return outcome;
}
