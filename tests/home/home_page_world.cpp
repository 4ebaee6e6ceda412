/*
 * Builds a home page for tests over fakes. The constructor fills and installs the history store,
 * installs a fake remote config, resets the service locator so HomeCubit is built on a fake
 * repository, and then shows the page in a harness. With History::read it also waits for the
 * history cubit's first load and checks that it holds every record in the store. sampleIn adds the
 * locale, the layout direction and the sidebar state on top of the sample data.
 */
#include "home_page_world.h"

#include <QTest>

#include "app/app_locale.h"
#include "app/home_tab_pages.h"
#include "fake_home_repository.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "features/home/presentation/pages/home_page.h"
#include "infrastructure/di/app_services.h"
#include "infrastructure/di/sl.h"
#include "infrastructure/service/firebase_remote_config_service.h"
#include "l10n/locale_controller.h"
#include "support/fake_remote_config_service.h"
#include "support/test_environment.h"
#include "support/view_harness.h"
#include "support/wait_for_task.h"

HomePageWorld::HomePageWorld(QSize size, QList<DownloadFolderModel> folders,
                             QList<DownloadHistoryModel> records, std::optional<bool> dark, History history)
    : env(std::make_unique<TestEnvironment>()), store(std::make_unique<FakeHistoryStore>()) {
    store->folders = std::move(folders);
    store->records = std::move(records);
    // This happens before the page is built, so the page reads the fakes.
    store->install();
    remote = std::make_shared<FakeRemoteConfigService>();
    FirebaseRemoteConfigService::setInstance(remote);
    auto repository = std::make_shared<FakeHomeRepository>();
    // The reset clears earlier registrations. The factory makes a fresh cubit on each request, all
    // of them on this one repository.
    sl.reset();
    sl.registerFactory<HomeCubit>([repository] { return makeHomeCubit(repository); });
    harness = std::make_unique<ViewHarness>(size);
    if (dark) {
        harness->useTheme(*dark);
    }
    page = new HomePage(AppServices::fromProcess(), makeHomeTabPages());
    harness->setPage(page);
    if (history == History::read) {
        // Blocks until the load has finished, so the comparison sees the cubit's settled state.
        TestTasks::waitFor(page->historyCubit()->loadDownloads());
        QCOMPARE(page->historyCubit()->state().downloads.size(), store->records.size());
    }
}

std::unique_ptr<HomePageWorld> HomePageWorld::sampleIn(const QString& language, QSize size, bool dark,
                                                       bool compact) {
    // Set before the world exists, so the page is created under that locale.
    LocaleController::instance().setLocale(language);
    auto world =
        std::make_unique<HomePageWorld>(size, sampleFolders(QStringLiteral("Travel")), sampleRecords(), dark);
    world->harness->window->setLayoutDirection(AppLocale::directionFor(language));
    world->page->setMacosSidebarCollapsed(compact);
    settleViews(6);
    return world;
}

// The window goes before the store and the environment it reads.
HomePageWorld::~HomePageWorld() {
    harness.reset();
    store.reset();
    env.reset();
}

QList<DownloadFolderModel> HomePageWorld::sampleFolders(const QString& firstFolder) {
    return {FakeHistoryStore::folder(QStringLiteral("f1"), firstFolder),
            FakeHistoryStore::folder(QStringLiteral("f2"), QStringLiteral("Music"))};
}

QList<DownloadHistoryModel> HomePageWorld::sampleRecords() {
    using S = DownloadStatus;
    // The ids double as creation times one second apart, listed from newest to oldest: for
    // example, 1700000005000 comes 3 s after 1700000002000.
    return {FakeHistoryStore::record(QStringLiteral("1700000005000"), S::completed, QStringLiteral("f1")),
            FakeHistoryStore::record(QStringLiteral("1700000004000"), S::downloading),
            FakeHistoryStore::record(QStringLiteral("1700000003000"), S::completed, QStringLiteral("f2"),
                                     QStringLiteral("/tmp/klipvane-test/song.m4a")),
            FakeHistoryStore::record(QStringLiteral("1700000002000"), S::failed)};
}
