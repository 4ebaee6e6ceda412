/*
 * Drives the home page's desktop sidebar in a real window, through clicks and key presses on
 * widgets found by object name, and through direct calls on the page. Before each test, init sets
 * up a fresh environment and a fake history store. It registers a HomeCubit factory and installs
 * the fakes for folder opening, URL launching, rating, remote config and analytics as process-wide
 * instances. Only then does it build the page, so the page sees every fake; cleanup clears those
 * instances again. The analytics fake and the launcher's callback write to one shared log, so the
 * order of an event and a launch can be compared. A few tests check the language tables and the
 * compact-width rule with no window involved.
 */
#include <QApplication>
#include <QDir>
#include <QTest>

#include "app/home_tab_pages.h"
#include "fake_history_store.h"
#include "fake_home_repository.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "features/home/domain/entities/language_options.h"
#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/desktop_sidebar.h"
#include "features/home/presentation/widgets/desktop_sidebar_area.h"
#include "features/home/presentation/widgets/sidebar_parts.h"
#include "infrastructure/di/app_services.h"
#include "infrastructure/di/sl.h"
#include "infrastructure/service/analytics_service.h"
#include "infrastructure/service/firebase_analytics_service.h"
#include "infrastructure/service/firebase_remote_config_service.h"
#include "infrastructure/service/review_service.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/selectable_text.h"
#include "infrastructure/shared/views/toast_view.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "platform/paths/app_paths.h"
#include "platform/preferences/memory_preference_store.h"
#include "support/fake_desktop_launchers.h"
#include "support/fake_remote_config_service.h"
#include "support/fake_review_service.h"
#include "support/test_environment.h"
#include "support/view_harness.h"
#include "support/wait_for_task.h"

namespace {
// Expected snack bar texts come from this catalogue, so they match whatever language is in effect.
const AppLocalizations& l10n() {
    return AppLocalizations::of();
}

// The preference key under which the collapsed choice is kept; the round-trip test checks that it
// is absent until the toggle is first used.
const QString kCollapsedKey = QStringLiteral("macos_sidebar_collapsed");
// Tests set these environment variables to give the page a support address and a store page. Both
// init and cleanup unset them, so no test inherits another's values.
const QByteArray kSupportEmail = "KLIPVANE_SUPPORT_EMAIL";
const QByteArray kStorePage = "KLIPVANE_STORE_PAGE_URL";

// Lets layouts ripple through (the sidebar's box reports its new width, the sidebar follows).
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

// Settles before the click so geometry is current, and after it so the result has landed. A failed
// check here leaves only this helper, and the calling test carries on with the failure already
// recorded.
void click(QWidget* widget) {
    QVERIFY2(widget, "widget to click is missing");
    settle();
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    settle();
}

// Records events into a log shared with the launcher, so their order shows.
class OrderedAnalytics : public AnalyticsService {
public:
    // Keeps a pointer to the test's log without owning it; cleanup clears the analytics instance,
    // so the fake is not used after the test ends.
    explicit OrderedAnalytics(QStringList* log) : m_log(log) {}
    // Only the event name is logged, and the task finishes at once, so the entry is in the log
    // before the caller goes on.
    QCoro::Task<> logEvent(QString name, QVariantMap) override {
        *m_log << QStringLiteral("event:") + name;
        co_return;
    }

private:
    QStringList* m_log;
};
}  // namespace

// Each test gets a page built by openPage in init. The fakes are kept as members so tests can set
// their results and read back their calls and counters.
class TstSidebar : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakeHistoryStore> m_store;
    std::unique_ptr<ViewHarness> m_harness;
    std::shared_ptr<FakeFolderOpener> m_opener;
    std::shared_ptr<FakeUrlLauncher> m_launcher;
    std::shared_ptr<FakeReviewService> m_review;
    QStringList m_log;
    HomePage* m_page = nullptr;

    DesktopSidebar* sidebar() const { return m_page->desktopSidebar(); }

    template <class T = QWidget>
    T* find(const QString& name) const {
        settle();
        for (T* w : m_harness->window->findChildren<T*>(name)) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }

    // Builds the page from the process-wide services, so it picks up whatever init installed. It
    // is called again after the harness is reset to stand for a fresh start of the app.
    void openPage() {
        m_harness = std::make_unique<ViewHarness>(QSize(1400, 900));
        m_page = new HomePage(AppServices::fromProcess(), makeHomeTabPages());
        m_harness->setPage(m_page);
        settle();
    }

    // Empty when no snack bar is showing or the current one is not a SnackBarView, so tests
    // compare against an empty string to mean that nothing appeared.
    QString snackBarText() const {
        auto* bar = qobject_cast<SnackBarView*>(m_harness->host->currentSnackBar());
        return bar ? bar->message() : QString();
    }

    // Clicks only when the card is closed, because a click on the card toggles it, as the Tab test
    // shows by closing it with a second click.
    void openStorageCard() {
        if (!sidebar()->isStorageExpanded()) {
            click(find(QStringLiteral("sidebarStorageCard")));
        }
        QVERIFY(sidebar()->isStorageExpanded());
    }

private Q_SLOTS:
    void initTestCase() { prepareViewTests(); }

    void init() {
        m_env = std::make_unique<TestEnvironment>();
        m_store = std::make_unique<FakeHistoryStore>();
        // The fake store is installed before the page exists, so the History list reads its
        // records.
        m_store->install();
        FirebaseRemoteConfigService::setInstance(std::make_shared<FakeRemoteConfigService>());
        auto repository = std::make_shared<FakeHomeRepository>();
        // The locator is cleared and given a HomeCubit factory that closes over one shared
        // repository, so every cubit it makes sees the same fake data.
        sl.reset();
        sl.registerFactory<HomeCubit>([repository] { return makeHomeCubit(repository); });
        m_opener = std::make_shared<FakeFolderOpener>();
        FolderOpener::setInstance(m_opener);
        m_launcher = std::make_shared<FakeUrlLauncher>();
        // Launches go into the same log as analytics events, which lets a test check which came
        // first.
        m_launcher->onLaunch = [this](const QUrl& url) {
            m_log << QStringLiteral("launch:") + url.toString();
        };
        UrlLauncher::setInstance(m_launcher);
        m_review = std::make_shared<FakeReviewService>();
        ReviewService::setInstance(m_review);
        // The log is cleared before the analytics fake that writes to it is installed.
        m_log.clear();
        FirebaseAnalyticsService::setInstance(std::make_shared<OrderedAnalytics>(&m_log));
        qunsetenv(kSupportEmail.constData());
        qunsetenv(kStorePage.constData());
        openPage();
    }

    // The harness goes first, so the page is destroyed while the store and the environment it
    // reads still exist.
    void cleanup() {
        m_harness.reset();
        m_store.reset();
        m_env.reset();
        FolderOpener::setInstance(nullptr);
        UrlLauncher::setInstance(nullptr);
        ReviewService::setInstance(nullptr);
        FirebaseAnalyticsService::setInstance(nullptr);
        qunsetenv(kSupportEmail.constData());
        qunsetenv(kStorePage.constData());
    }

    // Each row gives a code with the name and flag the page must show for it. Codes outside the
    // table, including the upper-case "EN" and the empty code, fall back to English with a globe,
    // which shows that the lookup is exact.
    void languageTable_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("flag");
        const QList<std::array<const char*, 3>> rows{
            {"en", "English", "🇺🇸"},
            {"es", "Español", "🇪🇸"},
            {"id", "Indonesia", "🇮🇩"},
            {"fr", "Français", "🇫🇷"},
            {"de", "Deutsch", "🇩🇪"},
            {"zh", "中文", "🇨🇳"},
            {"ja", "日本語", "🇯🇵"},
            {"ko", "한국어", "🇰🇷"},
            {"ru", "Русский", "🇷🇺"},
            {"pt", "Português", "🇵🇹"},
            {"it", "Italiano", "🇮🇹"},
            {"tr", "Türkçe", "🇹🇷"},
            {"vi", "Tiếng Việt", "🇻🇳"},
            {"th", "ไทย", "🇹🇭"},
            {"hi", "हिन्दी", "🇮🇳"},
            {"ar", "العربية", "🇸🇦"},
            {"pl", "Polski", "🇵🇱"},
            {"nl", "Nederlands", "🇳🇱"},
            {"sv", "Svenska", "🇸🇪"},
            {"fi", "Suomi", "🇫🇮"},
            // Outside the table (compared exactly): a globe and English.
            {"uk", "English", "🌐"},
            {"EN", "English", "🌐"},
            {"", "English", "🌐"},
        };
        for (const auto& row : rows) {
            // A row needs a non-empty tag, so the empty code, whose first character is the
            // terminating zero, gets the tag "empty".
            QTest::newRow(row[0][0] ? row[0] : "empty")
                << QString::fromUtf8(row[0]) << QString::fromUtf8(row[1]) << QString::fromUtf8(row[2]);
        }
    }

    void languageTable() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, flag);
        QCOMPARE(HomePage::getLanguageName(code), name);
        QCOMPARE(HomePage::getLanguageFlag(code), flag);
    }

    // The catalogue must list the 20 codes in this fixed order for the language sheet. Sorted, the
    // same codes must equal the localizations' supported codes, so neither side has a language the
    // other lacks.
    void sheetOrderCoversTheCatalogue() {
        QStringList codes;
        for (const LanguageOption& row : LanguageOptions::all()) {
            codes << row.code;
        }
        QCOMPARE(codes, QString("en es id fr de zh ja ko ru pt it tr vi th hi ar pl nl sv fi").split(' '));
        QStringList sorted = codes;
        sorted.sort();
        QCOMPARE(sorted, AppLocalizations::supportedLanguageCodes());
    }

    // Expanded, the sidebar is compact below 288 pixels: 287 is compact and 288 is not. An unknown
    // width counts as not compact, and a collapsed sidebar is compact even at 288.
    void compactRule_data() {
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<int>("width");  // -1: unknown
        QTest::addColumn<bool>("compact");
        QTest::newRow("104") << false << 104 << true;
        QTest::newRow("287") << false << 287 << true;
        QTest::newRow("288") << false << 288 << false;
        QTest::newRow("unknown") << false << -1 << false;
        QTest::newRow("collapsed at 288") << true << 288 << true;
    }

    void compactRule() {
        QFETCH(bool, collapsed);
        QFETCH(int, width);
        QFETCH(bool, compact);
        // The -1 rows become an empty optional, which stands for a width that is not yet known.
        const std::optional<int> offered = width < 0 ? std::nullopt : std::optional<int>(width);
        QCOMPARE(DesktopSidebar::isCompactFor(collapsed, offered), compact);
    }

    // Tab visits what the window shows: the Download folder card's Open Folder takes a stop
    // only while the card is open, never while it is closed (at start, or closed again).
    void aClosedCardTakesNoTabStop() {
        QWidget* window = m_harness->window.get();
        // Key clicks only move focus in an active window, so the test waits for activation before
        // pressing Tab.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Every control Tab reaches from the Home entry, once round the window.
        const auto tabStops = [&] {
            QWidget* home = find(QStringLiteral("sidebarHome"));
            home->setFocus(Qt::TabFocusReason);
            QStringList reached;
            for (int i = 0; i < 80; ++i) {
                QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
                settle();
                QWidget* focused = QApplication::focusWidget();
                if (!focused || focused == home) {
                    break;
                }
                reached << focused->objectName();
            }
            return reached;
        };
        const QString open = QStringLiteral("sidebarOpenFolder");
        QVERIFY(!sidebar()->isStorageExpanded());
        QStringList stops = tabStops();
        // The closed card itself must still be reachable, so that it can be opened from the
        // keyboard.
        QVERIFY2(stops.contains(QStringLiteral("sidebarStorageCard")), qPrintable(stops.join(u' ')));
        QVERIFY2(!stops.contains(open),
                 qPrintable(QStringLiteral("closed card at start: ") + stops.join(u' ')));

        openStorageCard();
        settle();
        stops = tabStops();
        QVERIFY2(stops.contains(open), qPrintable(QStringLiteral("open card: ") + stops.join(u' ')));
        // The path is selected with the mouse; it shows no ring, so Tab passes it by.
        QVERIFY2(!stops.contains(QStringLiteral("sidebarStoragePath")),
                 qPrintable(QStringLiteral("open card: ") + stops.join(u' ')));

        // A second click on the card closes it again.
        click(find(QStringLiteral("sidebarStorageCard")));
        QVERIFY(!sidebar()->isStorageExpanded());
        settle();
        stops = tabStops();
        QVERIFY2(!stops.contains(open), qPrintable(QStringLiteral("card closed again: ") + stops.join(u' ')));
    }

    void collapsedPreferenceRoundTrip() {
        // Absent: expanded, and reading it writes nothing.
        QVERIFY(!m_page->isSidebarCollapsed());
        // Only reading the state must leave the key unwritten.
        QVERIFY(!m_env->preferences().contains(kCollapsedKey));
        QVERIFY(find(QStringLiteral("sidebarLogo")));

        click(find(QStringLiteral("sidebarToggle")));
        QVERIFY(m_page->isSidebarCollapsed());
        QVERIFY(sidebar()->isCompact());
        QCOMPARE(m_env->preferences().value(kCollapsedKey), QVariant(true));
        // Collapsed, the area takes exactly the page's fixed collapsed width.
        QCOMPARE(m_page->sidebarArea()->width(), HomePage::kSidebarCollapsedWidth);
        // The compact form shows the app icon in place of the logo.
        QVERIFY(find(QStringLiteral("sidebarAppIcon")));

        // The next start opens collapsed.
        m_harness.reset();
        openPage();
        QVERIFY(m_page->isSidebarCollapsed());
        QVERIFY(sidebar()->isCompact());

        click(find(QStringLiteral("sidebarToggle")));
        QVERIFY(!m_page->isSidebarCollapsed());
        QVERIFY(!sidebar()->isCompact());
        QCOMPARE(m_env->preferences().value(kCollapsedKey), QVariant(false));
    }

    // Settings and gallery tools highlight Home; the folder and editor tabs highlight History.
    void highlightPerTab_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("highlighted");
        QTest::newRow("home") << HomeTab::home << "sidebarHome";
        QTest::newRow("history") << HomeTab::history << "sidebarHistory";
        QTest::newRow("settings") << HomeTab::settings << "sidebarHome";
        QTest::newRow("folderList") << HomeTab::folderList << "sidebarHistory";
        QTest::newRow("folderDownloads") << HomeTab::folderDownloads << "sidebarHistory";
        QTest::newRow("editor") << HomeTab::editor << "sidebarHistory";
        QTest::newRow("galleryTools") << HomeTab::galleryTools << "sidebarHome";
    }

    void highlightPerTab() {
        QFETCH(int, tab);
        QFETCH(QString, highlighted);
        // The tab is set once, then both forms are checked, because the highlight must follow the
        // tab in the compact form too.
        m_page->navigation()->setTab(tab);
        for (bool collapsed : {false, true}) {
            m_page->setMacosSidebarCollapsed(collapsed);
            settle();
            QCOMPARE(sidebar()->isCompact(), collapsed);
            for (const QString& name : {QStringLiteral("sidebarHome"), QStringLiteral("sidebarHistory")}) {
                QWidget* entry = find(name);
                QVERIFY(entry);
                QCOMPARE(entry->property("selected").toBool(), name == highlighted);
            }
        }
    }

    void entriesNavigate() {
        click(find(QStringLiteral("sidebarHistory")));
        QCOMPARE(m_page->tab(), HomeTab::history);
        m_page->setMacosSidebarCollapsed(true);
        // The same entry names exist in the compact form, so clicking them there must still
        // navigate.
        click(find(QStringLiteral("sidebarHome")));
        QCOMPARE(m_page->tab(), HomeTab::home);
    }

    // A record stored while no progress event asked for a reload shows as soon as History is
    // chosen from elsewhere, from either form of the sidebar; chosen while it is shown, History
    // is not read again (it follows the engine's events).
    void historyFromTheSidebarReloadsTheList_data() {
        QTest::addColumn<bool>("compact");
        QTest::newRow("expanded") << false;
        QTest::newRow("compact") << true;
    }
    void historyFromTheSidebarReloadsTheList() {
        QFETCH(bool, compact);
        // Waits for the first load to finish, so that any later change in the list can only come
        // from a new read.
        HistoryCubit* history = m_page->historyCubit();
        QTRY_VERIFY(!history->state().isLoading);
        QVERIFY(history->state().downloads.isEmpty());
        m_page->setMacosSidebarCollapsed(compact);
        // The record goes straight into the store with no progress event, so nothing should reload
        // it. The settle and the empty check that follow confirm that.
        m_store->records << FakeHistoryStore::record(QStringLiteral("late"), DownloadStatus::completed);
        settle();
        QVERIFY(history->state().downloads.isEmpty());
        click(find(QStringLiteral("sidebarHistory")));
        QCOMPARE(m_page->tab(), HomeTab::history);
        QTRY_COMPARE(history->state().downloads.size(), 1);
        QCOMPARE(history->state().downloads.first().id, QStringLiteral("late"));
        // Chosen again while shown, it is not read again; chosen on a return, it is.
        m_store->records << FakeHistoryStore::record(QStringLiteral("later"), DownloadStatus::completed);
        // The store counts its whole reads. Clicking History while it is shown must leave the
        // count unchanged, while going Home and back must add exactly one read, which also brings
        // in the second record.
        const int reads = m_store->wholeReads;
        click(find(QStringLiteral("sidebarHistory")));
        settle();
        QCOMPARE(m_store->wholeReads, reads);
        QCOMPARE(history->state().downloads.size(), 1);
        click(find(QStringLiteral("sidebarHome")));
        QCOMPARE(m_page->tab(), HomeTab::home);
        click(find(QStringLiteral("sidebarHistory")));
        QCOMPARE(m_page->tab(), HomeTab::history);
        QTRY_COMPARE(history->state().downloads.size(), 2);
        QCOMPARE(m_store->wholeReads, reads + 1);
    }

    // The General card is closed first, so the later check shows that the Settings entry opened
    // it.
    void compactSettingsOpensTheGeneralCard() {
        click(find(QStringLiteral("sidebarGeneralCard")));
        QVERIFY(!m_page->isGeneralSectionExpanded());
        m_page->setMacosSidebarCollapsed(true);
        // The compact form has no General card on screen.
        QVERIFY(!find(QStringLiteral("sidebarGeneralCard")));
        click(find(QStringLiteral("sidebarSettings")));
        QVERIFY(!m_page->isSidebarCollapsed());
        QVERIFY(!sidebar()->isCompact());
        QVERIFY(sidebar()->isGeneralExpanded());
        QVERIFY(find(QStringLiteral("sidebarLanguageRow")));
    }

    void cardsOpenOverTheirDuration() {
        // With the manual clock and a scale of 1, time moves only when Motion::advance is called,
        // so the card can be caught halfway through its animation.
        Motion::setDurationScale(1.0);
        Motion::setManualClock(true);
        QWidget* card = find(QStringLiteral("sidebarStorageCard"));
        auto* body = card->findChild<SidebarDisclosure*>();
        auto* arrow = card->findChild<TurningArrow*>();
        QVERIFY(body && arrow);
        QCOMPARE(body->height(), 0);
        sidebar()->setStorageExpanded(true);
        // After half the duration, the body's height must lie strictly between 0 and the content's
        // full height for its width, and the arrow must be partly turned.
        Motion::advance(SidebarDisclosure::kDurationMs / 2);
        settle();
        const int full = body->content()->heightForWidth(body->width());
        QVERIFY(body->height() > 0 && body->height() < full);
        QVERIFY(arrow->turn() > 0.0 && arrow->turn() < 1.0);
        // Advancing a further full duration, 1.5 durations in all, passes the end, so the height
        // is full and the turn is exactly 1.
        Motion::advance(SidebarDisclosure::kDurationMs);
        settle();
        QCOMPARE(body->height(), full);
        QCOMPARE(arrow->turn(), 1.0);
        QVERIFY(m_page->isStorageSectionExpanded());
        // These animation settings are process-wide, so they are set back before the test returns.
        Motion::setManualClock(false);
        Motion::setDurationScale(0.0);
    }

    // The path is shown through a SelectableText and equals the documents folder.
    void storageCardShowsThePath() {
        QVERIFY(!sidebar()->isStorageExpanded());
        openStorageCard();
        QCOMPARE(find<SelectableText>(QStringLiteral("sidebarStoragePath"))->text(),
                 AppPaths::documentsDir());
        QCOMPARE(m_page->desktopStoragePath(), std::optional<QString>(AppPaths::documentsDir()));
        // The choice lives as long as the page: a rebuild keeps it.
        m_page->navigation()->setTab(HomeTab::history);
        QVERIFY(sidebar()->isStorageExpanded());
    }

    // Maps each opener outcome to the snack bar text expected, where an empty text means no bar.
    // An error that carries a message shows that message word for word, while an error with none
    // shows the generic failure. A thrown exception also shows the generic failure, even though
    // the result it would have returned is "done".
    void openFolderOutcomes_data() {
        using Type = OpenFolderResult::Type;
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("thrown");
        QTest::addColumn<QString>("snackBar");
        QTest::newRow("done") << int(Type::done) << ""
                              << ""
                              << "";
        QTest::newRow("not found") << int(Type::fileNotFound) << "gone"
                                   << "" << l10n().homeStorageFolderNotFound();
        QTest::newRow("no app") << int(Type::noAppToOpen) << ""
                                << "" << l10n().homeStorageNoAppToOpenFolder();
        QTest::newRow("permission") << int(Type::permissionDenied) << ""
                                    << "" << l10n().homeStorageOpenPermissionDenied();
        QTest::newRow("error with words") << int(Type::error) << "gio: Operation not supported"
                                          << ""
                                          << "gio: Operation not supported";
        QTest::newRow("error without") << int(Type::error) << ""
                                       << "" << l10n().homeStorageOpenFailed();
        QTest::newRow("exception") << int(Type::done) << ""
                                   << "boom" << l10n().homeStorageOpenFailed();
    }

    void openFolderOutcomes() {
        QFETCH(int, type);
        QFETCH(QString, message);
        QFETCH(QString, thrown);
        QFETCH(QString, snackBar);
        // The result and any throw are set before the click, since the click is what starts the
        // open.
        m_opener->result = {OpenFolderResult::Type(type), message};
        m_opener->throwMessage = thrown;
        openStorageCard();
        click(find(QStringLiteral("sidebarOpenFolder")));
        // The opener is called exactly once with the documents folder in every row, including the
        // one that throws.
        QTRY_COMPARE(m_opener->opened, QStringList{AppPaths::documentsDir()});
        QTRY_COMPARE(snackBarText(), snackBar);
    }

    void aMissingFolderIsMadeFirst() {
        const QString folder = AppPaths::documentsDir();
        // Removes the documents folder, so the page has to create it again before handing it to
        // the opener.
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(!QFileInfo::exists(folder));
        TestTasks::waitFor(m_page->openStorageLocation());
        QCOMPARE(m_opener->opened, QStringList{folder});
        QVERIFY(QFileInfo(folder).isDir());
        // With the opener's default result, no snack bar appears.
        QCOMPARE(snackBarText(), QString());
    }

    // With an address configured, the contact row launches one mailto link whose subject is
    // encoded with '+' for each space.
    void contactWritesTheFeedbackMail() {
        qputenv(kSupportEmail.constData(), "help@klipvane.test");
        click(find(QStringLiteral("sidebarContactRow")));
        QTRY_COMPARE(m_launcher->launched.size(), 1);
        QCOMPARE(m_launcher->launched.first().toString(QUrl::FullyEncoded),
                 QStringLiteral("mailto:help@klipvane.test?subject=Klipvane+App+Feedback"));
    }

    // Nothing is launched when no address is set, when the value carries extra header fields, when
    // it names two recipients, or when the launcher reports that it cannot launch even a plain
    // address.
    void contactWithoutAPlainAddressDoesNothing_data() {
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<bool>("launchable");
        QTest::newRow("unset") << QByteArray() << true;
        QTest::newRow("extra headers") << QByteArray("help@klipvane.test?cc=all@example.test") << true;
        QTest::newRow("two recipients") << QByteArray("a@klipvane.test,b@klipvane.test") << true;
        QTest::newRow("no mail program") << QByteArray("help@klipvane.test") << false;
    }

    void contactWithoutAPlainAddressDoesNothing() {
        QFETCH(QByteArray, address);
        QFETCH(bool, launchable);
        if (!address.isEmpty()) {
            qputenv(kSupportEmail.constData(), address);
        }
        m_launcher->launchable = launchable;
        // Calls the page directly and waits for the task, so the empty list of launches is checked
        // only after the task has finished.
        TestTasks::waitFor(m_page->contactUs());
        QVERIFY(m_launcher->launched.isEmpty());
    }

    void rateOpensTheListingWhenAvailable() {
        // The rating fake starts unavailable, so the first call checks availability once and opens
        // nothing.
        TestTasks::waitFor(m_page->rateApp());
        QCOMPARE(m_review->availabilityChecks, 1);
        QCOMPARE(m_review->listingOpens, 0);
        m_review->available = true;
        // Once the store answers, the row opens the listing and makes no in-app request.
        click(find(QStringLiteral("sidebarRateRow")));
        QTRY_COMPARE(m_review->listingOpens, 1);
        QCOMPARE(m_review->requests, 0);
    }

    void exploreLogsBeforeOpeningTheStorePage() {
        qputenv(kStorePage.constData(), "https://apps.klipvane.test/more");
        click(find(QStringLiteral("sidebarExploreApps")));
        // The shared log must hold the analytics event before the launch of the store page.
        QTRY_COMPARE(m_log, (QStringList{QStringLiteral("event:click_explore_more_apps"),
                                         QStringLiteral("launch:https://apps.klipvane.test/more")}));
    }

    void exploreWithoutAStorePageOnlyLogs() {
        // A file URL is not opened; only the event is logged.
        qputenv(kStorePage.constData(), "file:///etc/passwd");
        TestTasks::waitFor(m_page->openOtherAppsStore());
        QCOMPARE(m_log, QStringList{QStringLiteral("event:click_explore_more_apps")});
    }

    void versionTextIsTheCatalogues() {
        QCOMPARE(find<QLabel>(QStringLiteral("sidebarVersion"))->text(), l10n().drawerVersion());
    }
};

// Runs every slot above with a full QApplication, which the window, focus and click tests need.
QTEST_MAIN(TstSidebar)
#include "tst_sidebar.moc"
