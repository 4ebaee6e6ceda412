/*
 * Builds the host window test world in two steps: the constructor seeds preferences, a fake
 * notification service and the documents folder; a test may then add clips or records, and start()
 * creates the AppEngine and MainHostWindow so App reads that history. The use* methods change the
 * started window's look and block until the views show it. The destructor takes things down in the
 * reverse of the order they were built.
 */
#include "main_host_world.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include "app_engine.h"
#include "features/home/presentation/pages/home_page.h"
#include "infrastructure/database/database_helper.h"
#include "infrastructure/database/download_history_repository.h"
#include "infrastructure/service/notification_service.h"
#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_surfaces.h"
#include "infrastructure/shared/theme/theme_controller.h"
#include "l10n/locale_controller.h"
#include "main_host_window.h"
#include "platform/paths/app_paths.h"
#include "platform/preferences/memory_preference_store.h"
#include "support/completed_download.h"
#include "support/fake_local_notifications.h"
#include "support/media_fixtures.h"
#include "support/test_environment.h"
#include "support/view_harness.h"
#include "support/wait_for_task.h"

MainHostWorld::MainHostWorld(const QString& themeMode) : env(std::make_unique<TestEnvironment>()) {
    // Written before start() creates the engine, so the production start-up reads them as saved
    // settings.
    env->preferences().setValue(QStringLiteral("hasSeenOnboarding"), true);
    env->preferences().setValue(QStringLiteral("language_code"), QStringLiteral("en"));
    env->preferences().setValue(QStringLiteral("theme_mode"), themeMode);
    // Swapped in before App exists; the destructor sets it back to nullptr so no later test sees
    // this fake.
    NotificationService::setInstance(
        std::make_shared<NotificationService>(std::make_shared<FakeLocalNotifications>()));
    QDir().mkpath(AppPaths::documentsDir());
}

MainHostWorld::~MainHostWorld() {
    // The window was built over engine.get(), so it must go first; the database is closed while
    // env still exists.
    window.reset();
    engine.reset();
    DatabaseHelper::instance().closeBlocking();
    NotificationService::setInstance(nullptr);
    env.reset();
}

std::unique_ptr<MainHostWorld> MainHostWorld::lightWithClip(const QString& title, const QString& id,
                                                            DownloadHistoryModel& video) {
    // Prepares the helpers before the world is made; on failure the world is dropped and `video`
    // is left untouched.
    UiTestKit::init();
    prepareViewTests();
    auto world = std::make_unique<MainHostWorld>(QStringLiteral("light"));
    const std::optional<DownloadHistoryModel> clip = world->addClip(title, id);
    if (!clip) {
        return nullptr;
    }
    video = *clip;
    return world;
}

bool MainHostWorld::start() {
    engine = std::make_unique<AppEngine>();
    // Before start() runs, engine and window are null, and every use* method dereferences window.
    window = std::make_unique<MainHostWindow>(engine.get());
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        return false;
    }
    QApplication::setActiveWindow(window.get());
    // The predicate assigns page while it checks, so on success page points at the visible
    // HomePage; it polls for up to 15000 ms.
    return QTest::qWaitFor([this] { return (page = visibleChild<HomePage>(window.get())) != nullptr; },
                           15000);
}

std::optional<DownloadHistoryModel> MainHostWorld::addClip(const QString& title, const QString& id) {
    // For title "Sunset" and id "42" this makes "<documents>/Sunset_42.mp4", 2.0 s at 320x240; an
    // empty path means the clip could not be made.
    const QString video =
        MediaFixtures::makeVideo(AppPaths::documentsDir() + u'/' + title + u'_' + id + ".mp4", 2.0, 320, 240);
    if (video.isEmpty()) {
        return std::nullopt;
    }
    DownloadHistoryModel record = completedDownload(id, title, video);
    // Waited for, so the row is stored before the caller starts App.
    TestTasks::waitFor(DownloadHistoryRepository::instance().insert(record));
    return record;
}

void MainHostWorld::addRecord(const DownloadHistoryModel& record) {
    TestTasks::waitFor(DownloadHistoryRepository::instance().insert(record));
}

void MainHostWorld::useTheme(bool dark) {
    TestTasks::waitFor(ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light));
    // QTRY_COMPARE polls the event loop until the active theme's surfaces match the requested
    // palette, then the views settle.
    QTRY_COMPARE(ActiveTheme::instance().theme().surfacesOrLight(),
                 dark ? AppSurfaces::dark() : AppSurfaces::light());
    settleViews(6);
}

void MainHostWorld::useLanguage(const QString& code) {
    LocaleController::instance().setLocale(code);
    QWidget* app = window->findChild<QWidget*>(QStringLiteral("App"));
    // A failed QVERIFY returns from this void method, so the caller's test fails without waiting.
    QVERIFY(app);
    // Only "ar" expects RightToLeft; every other code expects LeftToRight.
    QTRY_COMPARE(app->layoutDirection(), code == QStringLiteral("ar") ? Qt::RightToLeft : Qt::LeftToRight);
    settleViews(6);
}

void MainHostWorld::useWidth(int width) {
    // Lifting both limits keeps resize() from clamping the width; the height stays 820.
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->resize(width, 820);
    settleViews(6);
}

void MainHostWorld::useRowLook() {
    // Needs a current data row with "width", "dark" and "language" columns; it applies language,
    // then theme, then width.
    QFETCH(int, width);
    QFETCH(bool, dark);
    QFETCH(QString, language);
    useLanguage(language);
    useTheme(dark);
    useWidth(width);
}
