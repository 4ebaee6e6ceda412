/*
 * Builds the real app for end-to-end tests in its own test environment, with console logging off,
 * animations scaled to zero, onboarding marked as seen and English chosen. The constructor also
 * installs a shared NotificationService over fake local notifications. start then shows a window,
 * runs the production start-up on it and polls for a visible HomePage, which host and top use
 * afterwards. The destructor tears down in a fixed order: the window, then the shared database,
 * then the shared repository and notification instances, and the environment last.
 */
#include "e2e_app.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include "features/home/presentation/pages/home_page.h"
#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/download_history_repository.h"
#include "infrastructure/service/notification_service.h"
#include "infrastructure/shared/theme/motion.h"
#include "main_production.h"
#include "platform/logging/logger.h"
#include "platform/preferences/memory_preference_store.h"
#include "platform/settings/runtime_settings.h"
#include "support/fake_local_notifications.h"
#include "support/test_environment.h"
#include "support/wait_for_task.h"

E2eApp::E2eApp() {
    Logger::setConsoleEnabled(false);
    // A scale of 0 so that overlay transitions do not hold up the polling waits in the tests.
    Motion::setDurationScale(0.0);
    m_env = std::make_unique<TestEnvironment>();
    // These are set before start, so the start-up reads them when it builds the first screen.
    m_env->preferences().setValue(QStringLiteral("hasSeenOnboarding"), true);
    m_env->preferences().setValue(QStringLiteral("language_code"), QStringLiteral("en"));
    m_notifications = std::make_shared<FakeLocalNotifications>();
    NotificationService::setInstance(std::make_shared<NotificationService>(m_notifications));
}

E2eApp::~E2eApp() {
    // The window and its pages go before the shared database is closed beneath them.
    m_window.reset();
    DatabaseHelper::instance().closeBlocking();
    // A road may have put its own store in; the next one starts from the app's default.
    DownloadHistoryRepository::setInstance(nullptr);
    NotificationService::setInstance(nullptr);
    m_env.reset();
}

void E2eApp::useBackend(const QString& apiBase) {
    // The settings file's folder is made first. The value is written when `settings` leaves scope,
    // and it takes effect only if this runs before start.
    QDir().mkpath(QFileInfo(RuntimeSettings::filePath()).absolutePath());
    QSettings settings(RuntimeSettings::filePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("api_base_url"), apiBase);
}

bool E2eApp::start(QSize size) {
    m_window = std::make_unique<QWidget>();
    m_window->resize(size);
    m_window->show();
    // Blocks until the task returned by the production start-up has finished.
    TestTasks::waitFor(appMain(m_window.get()));
    // The lambda stores each lookup in m_page and polls for up to 10000 ms. On timeout it returns
    // false and m_page stays null.
    return QTest::qWaitFor([this] { return (m_page = E2e::visibleChild<HomePage>(m_window.get())); }, 10000);
}

OverlayHost* E2eApp::host() const {
    // Depends on m_page, so this is only meaningful after start has succeeded.
    return OverlayHost::of(m_page);
}

namespace E2e {
void click(QWidget* widget) {
    // On a null widget QVERIFY2 records the failure and returns before the click.
    QVERIFY2(widget, "widget to click is missing");
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    // One turn of the event loop lets handlers queued by the click run before the caller checks
    // the result.
    QCoreApplication::processEvents();
}

QString text(const QWidget* root, const QString& name) {
    const QWidget* view = visibleChild<QWidget>(root, name);
    // Returns an empty string when no visible child has that name.
    return view ? view->property("text").toString() : QString();
}
}  // namespace E2e
