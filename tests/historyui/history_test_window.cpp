/*
 * Builds a shown window holding an overlay host with an empty page, and turns a coroutine's
 * optional text result into a shared record that reports when it has arrived.
 */
#include "history_test_window.h"

#include <QTest>

#include "infrastructure/shared/views/overlay_host.h"
#include "l10n/locale_controller.h"

HistoryTestWindow::HistoryTestWindow(QSize size) : window(std::make_unique<QWidget>()) {
    LocaleController::instance().setLocale(QStringLiteral("en"));
    window->resize(size);
    host = new OverlayHost(window.get());
    page = new QWidget();
    host->setPage(page);
    window->show();
    QTest::qWaitForWindowExposed(window.get());
}

HistoryTestWindow::~HistoryTestWindow() = default;

namespace {
QCoro::Task<> recordText(QCoro::Task<std::optional<QString>> task, std::shared_ptr<TextOutcome> outcome) {
    // The value is stored before done is set, so a caller that sees done also sees the result.
    outcome->value = co_await std::move(task);
    outcome->done = true;
}
}  // namespace

std::shared_ptr<TextOutcome> captureText(QCoro::Task<std::optional<QString>> task) {
    auto outcome = std::make_shared<TextOutcome>();
    // The coroutine is left running; sharing the outcome keeps it alive for both the coroutine and
    // the caller.
    recordText(std::move(task), outcome);
    return outcome;
}
