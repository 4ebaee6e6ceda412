/*
 * Tests the sidebar's operations on SidebarController with no window at all. init owns a fresh
 * fake for each service and hands raw pointers to them, along with the LocaleController singleton,
 * in an AppServices value used to build the controller. Each test calls one operation, often
 * through TestTasks::waitFor, and then inspects the fakes, the preference store, the locale or the
 * file system under the test environment's root. Because the controller holds pointers into the
 * fakes, cleanup destroys it before anything else, and it sets the locale back to English because
 * switchLanguage changes the shared singleton.
 */
#include <QDir>
#include <QFile>
#include <QTest>

#include "features/home/presentation/cubit/sidebar_controller.h"
#include "infrastructure/di/app_services.h"
#include "l10n/locale_controller.h"
#include "platform/core/app_exception.h"
#include "platform/preferences/memory_preference_store.h"
#include "support/fake_desktop_launchers.h"
#include "support/fake_review_service.h"
#include "support/history_world.h"
#include "support/test_environment.h"
#include "support/wait_for_task.h"

namespace {
// The tests set these variables for the support address and the store page. init and cleanup unset
// them, so every row starts with neither set.
const QByteArray kSupportEmail = "KLIPVANE_SUPPORT_EMAIL";
const QByteArray kStorePage = "KLIPVANE_STORE_PAGE_URL";
}  // namespace

// The sidebar's operations without a window: every one goes through the services it is handed.
class TstSidebarController : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> m_env;
    // Made again for every test row, so no row sees another's calls.
    std::unique_ptr<MemoryPreferenceStore> m_preferencesOwner;
    // The owners outlive the controller, which only borrows them through AppServices.
    std::unique_ptr<FakeReviewService> m_reviewOwner;
    std::unique_ptr<FakeUrlLauncher> m_launcherOwner;
    std::unique_ptr<FakeFolderOpener> m_openerOwner;
    std::unique_ptr<RecordingAnalytics> m_analyticsOwner;
    std::unique_ptr<SidebarController> m_controller;

private Q_SLOTS:
    void init() {
        m_env = std::make_unique<TestEnvironment>();
        // English is set before the controller is built, so that "en" is the language in effect
        // for the switch test.
        LocaleController::instance().setLocale(QStringLiteral("en"));
        qunsetenv(kSupportEmail.constData());
        qunsetenv(kStorePage.constData());
        m_preferencesOwner = std::make_unique<MemoryPreferenceStore>();
        m_reviewOwner = std::make_unique<FakeReviewService>();
        m_launcherOwner = std::make_unique<FakeUrlLauncher>();
        m_openerOwner = std::make_unique<FakeFolderOpener>();
        m_analyticsOwner = std::make_unique<RecordingAnalytics>();
        // Every service field points into this test's own objects, so one test's calls cannot
        // reach another's.
        AppServices services;
        services.preferences = m_preferencesOwner.get();
        services.locale = &LocaleController::instance();
        services.review = m_reviewOwner.get();
        services.urlLauncher = m_launcherOwner.get();
        services.folderOpener = m_openerOwner.get();
        services.analytics = m_analyticsOwner.get();
        m_controller = std::make_unique<SidebarController>(services);
    }

    void cleanup() {
        // The controller goes first, while the services it points to are still alive.
        m_controller.reset();
        qunsetenv(kSupportEmail.constData());
        qunsetenv(kStorePage.constData());
        LocaleController::instance().setLocale(QStringLiteral("en"));
        m_env.reset();
    }

    // Nothing stored reads as not collapsed; each store writes a boolean under the controller's
    // key, and reading it back follows the latest write.
    void collapsedChoiceIsStored() {
        QVERIFY(!m_controller->storedCollapsed());
        m_controller->storeCollapsed(true);
        QCOMPARE(m_preferencesOwner->getBool(SidebarController::kCollapsedKey), std::optional<bool>(true));
        QVERIFY(m_controller->storedCollapsed());
        m_controller->storeCollapsed(false);
        QVERIFY(!m_controller->storedCollapsed());
    }

    // Switching to the language already in effect reports false and writes no preference.
    // Switching to another one reports true and stores its code; in both cases the controller and
    // the locale end up on the requested code.
    void languageSwitch_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("switched");
        QTest::newRow("the language in effect") << "en" << false;
        QTest::newRow("another one") << "de" << true;
    }

    void languageSwitch() {
        QFETCH(QString, code);
        QFETCH(bool, switched);
        QCOMPARE(m_controller->switchLanguage(code), switched);
        QCOMPARE(m_controller->languageCode(), code);
        QCOMPARE(LocaleController::instance().localeCode(), code);
        QCOMPARE(m_preferencesOwner->getString(SidebarController::kLanguageCodeKey),
                 switched ? std::optional<QString>(code) : std::nullopt);
    }

    void rateOpensTheListingOnlyWhenTheStoreAnswers_data() {
        QTest::addColumn<bool>("available");
        QTest::newRow("available") << true;
        QTest::newRow("not available") << false;
    }

    // Availability is checked exactly once, and the listing opens only when the store reports that
    // it is available.
    void rateOpensTheListingOnlyWhenTheStoreAnswers() {
        QFETCH(bool, available);
        m_reviewOwner->available = available;
        TestTasks::waitFor(m_controller->rateApp());
        QCOMPARE(m_reviewOwner->availabilityChecks, 1);
        QCOMPARE(m_reviewOwner->listingOpens, available ? 1 : 0);
    }

    // Only the row with a plain address and a launcher that can launch yields the mail link. A
    // missing address, a value with extra query fields, or a launcher that cannot launch all leave
    // the list empty.
    void contact_data() {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<bool>("launchable");
        QTest::addColumn<QStringList>("launched");
        const QString mail = QStringLiteral("mailto:help@klipvane.test?subject=Klipvane+App+Feedback");
        QTest::newRow("configured") << QByteArray("help@klipvane.test") << true << QStringList{mail};
        QTest::newRow("no mail program") << QByteArray("help@klipvane.test") << false << QStringList{};
        QTest::newRow("none configured") << QByteArray() << true << QStringList{};
        QTest::newRow("not an address") << QByteArray("help@x.test?cc=all@x.test") << true << QStringList{};
    }

    void contact() {
        QFETCH(QByteArray, address);
        QFETCH(bool, launchable);
        QFETCH(QStringList, launched);
        if (!address.isEmpty()) {
            qputenv(kSupportEmail.constData(), address);
        }
        m_launcherOwner->launchable = launchable;
        TestTasks::waitFor(m_controller->contactUs());
        QStringList urls;
        // The fully encoded form is compared, so the exact encoding of the subject is part of the
        // check.
        for (const QUrl& url : m_launcherOwner->launched) {
            urls << url.toString(QUrl::FullyEncoded);
        }
        QCOMPARE(urls, launched);
    }

    // The event is logged before anything opens, also when no safe store page is configured.
    void otherAppsLogsThenOpens_data() {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<int>("launches");
        QTest::newRow("https page") << QByteArray("https://apps.klipvane.test/more") << 1;
        QTest::newRow("file url") << QByteArray("file:///etc/passwd") << 0;
        QTest::newRow("none") << QByteArray() << 0;
    }

    void otherAppsLogsThenOpens() {
        QFETCH(QByteArray, page);
        QFETCH(int, launches);
        if (!page.isEmpty()) {
            qputenv(kStorePage.constData(), page);
        }
        // Starts at -1 so that a launch that never happens stays visible. The callback records how
        // many events were logged at the moment of launch, and a value of 1 proves the event came
        // first.
        int eventsAtLaunch = -1;
        m_launcherOwner->onLaunch = [this, &eventsAtLaunch](const QUrl&) {
            eventsAtLaunch = m_analyticsOwner->events.size();
        };
        TestTasks::waitFor(m_controller->openOtherAppsStore());
        // Exactly one event is logged in every row, including the ones with no page or with a file
        // URL.
        QCOMPARE(m_analyticsOwner->events.size(), 1);
        QCOMPARE(m_analyticsOwner->events.first().first, SidebarController::kExploreEvent);
        QCOMPARE(m_launcherOwner->launched.size(), launches);
        if (launches) {
            QCOMPARE(eventsAtLaunch, 1);
            // The launched URL is the configured value exactly, with nothing added.
            QCOMPARE(m_launcherOwner->launched.first(), QUrl(QString::fromLatin1(page)));
        }
    }

    void storagePathIsTheDocumentsFolder() {
        // The location is reported as "app", and the path lies under the test environment's root
        // rather than the real documents folder.
        QCOMPARE(TestTasks::waitFor(SidebarController::resolveStorageLocation()), QStringLiteral("app"));
        const QString path = TestTasks::waitFor(SidebarController::resolveStoragePath());
        QVERIFY(path.startsWith(m_env->root()));
    }

    void openFolderMakesAMissingFolderFirst() {
        // Neither this folder nor its parent exists yet.
        const QString path = m_env->root() + QStringLiteral("/gone/Klipvane");
        // The opener reports that no app can open the folder, which shows that the folder is made
        // before the opener is asked, whatever it answers, and that its result is passed back
        // unchanged.
        m_openerOwner->result.type = OpenFolderResult::Type::noAppToOpen;
        const OpenFolderResult result = TestTasks::waitFor(m_controller->openFolder(path));
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(m_openerOwner->opened, QStringList{path});
        QCOMPARE(result.type, OpenFolderResult::Type::noAppToOpen);
    }

    void openFolderThrowsWhenTheFolderCannotBeMade() {
        // A file stands where the folder would go.
        const QString blocker = m_env->root() + QStringLiteral("/blocker");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        bool thrown = false;
        try {
            // The folder cannot be created below a plain file, so the call must throw AppException
            // before the opener is ever reached.
            TestTasks::waitFor(m_controller->openFolder(blocker + QStringLiteral("/inside")));
        } catch (const AppException&) {
            thrown = true;
        }
        QVERIFY(thrown);
        QVERIFY(m_openerOwner->opened.isEmpty());
    }
};

// Runs without a GUI application, since nothing here creates a widget.
QTEST_GUILESS_MAIN(TstSidebarController)
#include "tst_sidebar_controller.moc"
