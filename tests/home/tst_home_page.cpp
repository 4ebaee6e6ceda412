/*
 * Drives the whole HomePage in a window, through a HomePageWorld that wires in a FakeHistoryStore,
 * a fake remote config and a ViewHarness. It checks the header per tab, when and how often the
 * history is read, selection with bulk delete and move, layout widths, the sidebar animation and
 * retranslation. init() builds a 1500×900 world with five records in two folders, and cleanup()
 * drops it and restores English. Tests act through the page's API and by clicking named widgets
 * that find() locates, skipping the hidden leftovers of rebuilt views. Many checks count the
 * store's wholeReads, or watch the cubit's stateChanged to count loading spinners.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "app/home_tab_pages.h"
#include "features/history/presentation/cubit/history_cubit.h"
#include "features/history/presentation/widgets/history_empty_state.h"
#include "features/history/presentation/widgets/history_item.h"
#include "features/history/presentation/widgets/history_records_view.h"
#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/desktop_sidebar_area.h"
#include "features/home/presentation/widgets/faq_section.h"
#include "features/home/presentation/widgets/home_content.h"
#include "features/home/presentation/widgets/max_width_box.h"
#include "home_page_world.h"
#include "infrastructure/di/app_services.h"
#include "infrastructure/di/sl.h"
#include "infrastructure/service/firebase_remote_config_service.h"
#include "infrastructure/shared/views/app_list_tile.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/motion.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/text_editing_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "support/fake_remote_config_service.h"
#include "support/test_environment.h"
#include "support/view_harness.h"
#include "support/view_rows.h"
#include "support/wait_for_task.h"

namespace {
// The expected texts come from the locale currently set. cleanup() always sets it back to en, so
// tests compare against English.
const AppLocalizations& l10n() {
    return AppLocalizations::of();
}

// Every header action the tests look for by object name. headerActions() reports the ones present,
// in this order.
const QStringList kActionNames{QStringLiteral("linkHistoryButton"), QStringLiteral("headerSelect"),
                               QStringLiteral("headerSelectAll"),   QStringLiteral("headerCancelSelection"),
                               QStringLiteral("headerBack"),        QStringLiteral("headerCreateFolder")};

// Clicks the centre of the widget, then runs pending events so the click's effects are visible. A
// null widget fails the test through QVERIFY2 instead of being dereferenced.
void click(QWidget* widget) {
    QVERIFY2(widget, "widget to click is missing");
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    QCoreApplication::processEvents();
}
}  // namespace

class TstHomePage : public QObject {
    Q_OBJECT
    std::unique_ptr<HomePageWorld> m_world;
    // Borrowed from m_world. These pointers are set again whenever the world is rebuilt and must
    // not be used after it is reset.
    FakeHistoryStore* m_store = nullptr;
    FakeRemoteConfigService* m_remote = nullptr;
    ViewHarness* m_harness = nullptr;
    HomePage* m_page = nullptr;

    // The page's own history cubit. Its state holds the downloads, folders, selection and loading
    // flag.
    HistoryCubit* cubit() const { return m_page->historyCubit(); }

    // findChild also finds hidden widgets, so this lists every kActionNames entry present under
    // the header, in list order, whether shown or not.
    QStringList headerActions() const {
        QStringList shown;
        for (const QString& name : kActionNames) {
            if (m_page->header()->findChild<QWidget*>(name)) {
                shown << name;
            }
        }
        return shown;
    }

    // The shown widget of that name (views replaced by a rebuild linger hidden until deleted).
    template <class T = QWidget>
    T* find(const QString& name) const {
        QCoreApplication::processEvents();  // new views show on the next turn of the loop
        // The first visible match wins. When none is visible the result is null, which click()
        // reports as a failure.
        for (T* w : m_harness->window->findChildren<T*>(name)) {
            if (w->isVisible()) {
                return w;
            }
        }
        return nullptr;
    }

    // Folder downloads needs a folder, so it goes through requestDesktopNavigation with folder f1
    // named Travel. Every other tab is set directly on the navigation.
    void open(int tab) {
        if (tab == HomeTab::folderDownloads) {
            TestTasks::waitFor(m_page->requestDesktopNavigation(
                tab, FakeHistoryStore::folder(QStringLiteral("f1"), QStringLiteral("Travel"))));
        } else {
            m_page->navigation()->setTab(tab);
        }
        QCoreApplication::processEvents();
    }

    // Turns selection mode on if it is off, then toggles each id. An id listed twice would end up
    // unselected.
    void selectIds(const QStringList& ids) {
        if (!cubit()->state().isSelectionMode) {
            cubit()->toggleSelectionMode();
        }
        for (const QString& id : ids) {
            cubit()->toggleItemSelection(id);
        }
        QCoreApplication::processEvents();
    }

    // Records 5 and 4 are in f1, 3 is in f2, and 2 and 1 are in no folder. Only 5, 3 and 1 are
    // completed, which is why Select all later picks exactly those.
    void setUp(QSize size) {
        using S = DownloadStatus;
        m_world = std::make_unique<HomePageWorld>(
            size, HomePageWorld::sampleFolders(QStringLiteral("Travel")),
            QList{FakeHistoryStore::record(QStringLiteral("5"), S::completed, QStringLiteral("f1")),
                  FakeHistoryStore::record(QStringLiteral("4"), S::downloading, QStringLiteral("f1")),
                  FakeHistoryStore::record(QStringLiteral("3"), S::completed, QStringLiteral("f2")),
                  FakeHistoryStore::record(QStringLiteral("2"), S::failed),
                  FakeHistoryStore::record(QStringLiteral("1"), S::completed)});
        m_store = m_world->store.get();
        m_remote = m_world->remote.get();
        m_harness = m_world->harness.get();
        m_page = m_world->page;
    }

    // The same page, its history not read yet.
    void setUpUnread() {
        // Copied before the reset, because m_store belongs to the old world and dies with it.
        const QList<DownloadHistoryModel> records = m_store->records;
        const QList<DownloadFolderModel> folders = m_store->folders;
        m_world.reset();
        m_world = std::make_unique<HomePageWorld>(QSize(1500, 900), folders, records, std::nullopt,
                                                  HomePageWorld::History::unread);
        m_store = m_world->store.get();
        m_remote = m_world->remote.get();
        m_harness = m_world->harness.get();
        m_page = m_world->page;
        // Lets the new page's pending events run before the test starts counting reads.
        QTest::qWait(50);
    }

private Q_SLOTS:
    void initTestCase() { prepareViewTests(); }
    void init() { setUp(QSize(1500, 900)); }

    void cleanup() {
        m_world.reset();
        LocaleController::instance().setLocale(QStringLiteral("en"));
    }

    // A new page starts on home, with the cubit already listening to download progress and the
    // home content in place.
    void startsOnHomeAndFollowsTheEngine() {
        QCOMPARE(m_page->tab(), HomeTab::home);
        QVERIFY(cubit()->isListeningToProgress());
        QVERIFY(m_page->tabContent()->findChild<HomeContent*>());
    }

    // The home tab holds no record: the history is read, once and with the spinner, when a
    // history view is first shown, whichever way it is reached.
    void historyIsReadWhenFirstShown_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("sidebar") << QStringLiteral("sidebar");
        QTest::newRow("show history after a download") << QStringLiteral("openHistoryTab");
        QTest::newRow("folder list") << QStringLiteral("folders");
        QTest::newRow("a folder") << QStringLiteral("folder");
    }
    // way picks the entry point. The first show reads once, with isLoading true on the first state
    // change and false on the last. The second half shows that switching back to history reads
    // nothing, while openHistoryTab reads again.
    void historyIsReadWhenFirstShown() {
        QFETCH(QString, way);
        // Same data as setUpUnread gives the new world, kept to size the expected results.
        const QList<DownloadHistoryModel> records = m_store->records;
        const QList<DownloadFolderModel> folders = m_store->folders;
        setUpUnread();
        QCOMPARE(m_store->wholeReads, 0);
        QVERIFY(cubit()->state().downloads.isEmpty());
        QVERIFY(cubit()->isListeningToProgress());

        QList<bool> loadingSeen;
        connect(cubit(), &CubitBase::stateChanged, this,
                [this, &loadingSeen] { loadingSeen << cubit()->state().isLoading; });
        if (way == QLatin1String("sidebar")) {
            click(find(QStringLiteral("sidebarHistory")));
        } else if (way == QLatin1String("openHistoryTab")) {
            m_page->openHistoryTab();
        } else if (way == QLatin1String("folders")) {
            TestTasks::waitFor(m_page->requestDesktopNavigation(HomeTab::folderList));
        } else {
            TestTasks::waitFor(m_page->requestDesktopNavigation(HomeTab::folderDownloads, folders.first()));
        }
        QTRY_COMPARE(cubit()->state().downloads.size(), records.size());
        QCOMPARE(cubit()->state().folders.size(), folders.size());
        QCOMPARE(m_store->wholeReads, 1);
        // value(0) yields false instead of failing out of range when no state change arrived, so a
        // missing spinner fails here cleanly.
        QCOMPARE(loadingSeen.value(0), true);
        QCOMPARE(loadingSeen.last(), false);
        // Only the sidebar and show-history ways land on history. The folder ways check only the
        // read.
        if (m_page->tab() == HomeTab::history) {
            // The page shows what was read, its cards built.
            auto* view = m_page->tabContent()->findChild<HistoryRecordsView*>();
            QVERIFY(view);
            QTRY_COMPARE(view->recordCount(), int(records.size()));
            QTRY_VERIFY(view->card(records.first().id));
        }
        // Disconnected before the second half, so later state changes no longer write into
        // loadingSeen.
        disconnect(cubit(), &CubitBase::stateChanged, this, nullptr);

        // Shown again later, it reads again only where it always did (show history).
        TestTasks::waitFor(m_page->requestDesktopNavigation(HomeTab::home));
        TestTasks::waitFor(m_page->requestDesktopNavigation(HomeTab::history));
        QTest::qWait(20);
        QCOMPARE(m_store->wholeReads, 1);
        m_page->openHistoryTab();
        QTRY_COMPARE(m_store->wholeReads, 2);
    }

    // Every way into the history reads it once for what it needs, with one spinner per visible
    // read: the first show once, whoever started it; a history already shown (or an editor
    // that stays) not again; a return again; a failed read on the next show, and says so.
    void oneReadPerNeed_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("reads");
        QTest::addColumn<int>("spinners");
        QTest::addColumn<bool>("failureSaid");
        // Each row gives the steps, the expected whole reads, the expected spinner starts, and
        // whether the damaged-history snack appeared.
        const auto row = [](const char* name, QStringList steps, int reads, int spinners, bool said) {
            QTest::newRow(name) << steps << reads << spinners << said;
        };
        row("first show by the sidebar", {"sidebar history"}, 1, 1, false);
        row("the sidebar entry of a shown history", {"sidebar history", "sidebar history"}, 1, 1, false);
        row("first show by the tab", {"tab history"}, 1, 1, false);
        row("first show by show history", {"show history"}, 1, 1, false);
        row("a folder first, then the sidebar", {"tab folders", "sidebar history"}, 1, 1, false);
        // The quiet load reads without a spinner, and the first show reads again with one: two
        // reads, one spinner.
        row("after the gallery's quiet load", {"quiet load", "sidebar history"}, 2, 1, false);
        // A download event before the first show and another after it: two reads in all, with a
        // single spinner.
        row("download events before", {"event", "sidebar history", "event"}, 2, 1, false);
        row("a return by the sidebar", {"sidebar history", "sidebar home", "sidebar history"}, 2, 2, false);
        row("a return by show history", {"sidebar history", "sidebar home", "show history"}, 2, 2, false);
        // Setting the tab directly, back and forth, reads only once, unlike a return by the
        // sidebar.
        row("a return by the tab", {"tab history", "tab home", "tab history"}, 1, 1, false);
        // Over the history, the editor's back handler is replaced by one that never closes. The
        // second sidebar click therefore leaves the editor up and reads nothing.
        row("an editor that stays", {"sidebar history", "editor stays", "sidebar history"}, 1, 1, false);
        // The failed read is retried on the next show, with a second spinner and the snack from
        // the failure.
        row("a failed first show, shown again",
            {"fail", "sidebar history", "sidebar home", "sidebar history"}, 2, 2, true);
        row("a failed first show, its entry again", {"fail", "sidebar history", "sidebar history"}, 2, 2,
            true);
        row("a failed first show, then show history", {"fail", "sidebar history", "show history"}, 2, 2,
            true);
        // A failed quiet load says nothing, and the following show reads again with one spinner.
        row("a failed quiet load", {"fail", "quiet load", "sidebar history"}, 2, 1, false);
        row("a failed quiet load, then the tab", {"fail", "quiet load", "tab history"}, 2, 1, false);
    }
    // Plays each step with a 20 ms wait after it. Spinner starts are counted as false-to-true
    // edges of isLoading, and the test notes whether the snack ever showed the damaged-history
    // text.
    void oneReadPerNeed() {
        QFETCH(QStringList, steps);
        QFETCH(int, reads);
        QFETCH(int, spinners);
        QFETCH(bool, failureSaid);
        setUpUnread();
        QCOMPARE(m_store->wholeReads, 0);
        int spinnersSeen = 0;
        bool loading = false;
        // Captures spinnersSeen and loading by reference. It is disconnected at the end, before
        // those locals go.
        connect(cubit(), &CubitBase::stateChanged, this, [&] {
            if (cubit()->state().isLoading && !loading) {
                ++spinnersSeen;
            }
            loading = cubit()->state().isLoading;
        });
        const QString failureText = l10n().historyDamagedTitle();
        bool said = false;
        for (const QString& step : std::as_const(steps)) {
            if (step == QLatin1String("sidebar history")) {
                click(find(QStringLiteral("sidebarHistory")));
            } else if (step == QLatin1String("sidebar home")) {
                click(find(QStringLiteral("sidebarHome")));
            } else if (step == QLatin1String("tab history")) {
                m_page->navigation()->setTab(HomeTab::history);
            } else if (step == QLatin1String("tab home")) {
                m_page->navigation()->setTab(HomeTab::home);
            } else if (step == QLatin1String("tab folders")) {
                m_page->navigation()->setTab(HomeTab::folderList);
            } else if (step == QLatin1String("show history")) {
                m_page->openHistoryTab();
            } else if (step == QLatin1String("quiet load")) {
                // As the gallery's history picker reads it.
                try {
                    // A quiet load may fail on purpose. The error is swallowed because the step
                    // only plays the gallery's read.
                    TestTasks::waitFor(cubit()->loadDownloads(true));
                } catch (const std::exception&) {
                }
            } else if (step == QLatin1String("event")) {
                // Publishes a download event for record 1 through the store's engine.
                m_store->engine().publish({QStringLiteral("1"), 100, true});
            } else if (step == QLatin1String("editor stays")) {
                m_page->openDesktopEditor(m_store->records.first());
                // Runs pending events first, then installs a handler that returns without closing,
                // so later back requests leave the editor up.
                QTest::qWait(0);
                m_page->navigation()->registerEditorBackHandler([]() -> QCoro::Task<> { co_return; });
            } else if (step == QLatin1String("fail")) {
                // Only the next read fails, so any retry succeeds.
                m_store->failingReads = 1;
            } else {
                QFAIL(qPrintable(step));
            }
            QTest::qWait(20);
            // The snack is checked after every step, because a later step can replace its text.
            said = said || m_harness->snackText() == failureText;
        }
        QCOMPARE(m_store->wholeReads, reads);
        QCOMPARE(spinnersSeen, spinners);
        QVERIFY(!cubit()->state().isLoading);
        QCOMPARE(said, failureSaid);
        // Without the staying editor, every path ends on history, showing as many records as the
        // store holds.
        if (!steps.contains(QStringLiteral("editor stays"))) {
            QCOMPARE(m_page->tab(), HomeTab::history);
            // What the store holds is shown.
            QCOMPARE(cubit()->state().downloads.size(), m_store->records.size());
            auto* view = m_page->tabContent()->findChild<HistoryRecordsView*>();
            QVERIFY(view);
            QTRY_COMPARE(view->recordCount(), int(m_store->records.size()));
        } else {
            QCOMPARE(m_page->tab(), HomeTab::editor);
        }
        disconnect(cubit(), &CubitBase::stateChanged, this, nullptr);
    }

    // A history that cannot be read says so over the history it was chosen for, at the
    // narrow widths, and stops spinning.
    void failedReadIsSaid_data() { ViewRows::addWidthThemeRows(); }
    // Rebuilt at each row's width and theme, with the history unread and its first read set to
    // fail. The sidebar click shows history, the snack and the empty state carry the damaged
    // title, loading stops after one read, and a screenshot is saved per width and theme.
    void failedReadIsSaid() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        m_world.reset();
        m_world = std::make_unique<HomePageWorld>(
            QSize(width, 720), HomePageWorld::sampleFolders(QStringLiteral("Travel")),
            HomePageWorld::sampleRecords(), dark, HomePageWorld::History::unread);
        m_store = m_world->store.get();
        m_harness = m_world->harness.get();
        m_page = m_world->page;
        m_store->failingReads = 1;
        click(find(QStringLiteral("sidebarHistory")));
        QCOMPARE(m_page->tab(), HomeTab::history);
        QTRY_COMPARE(m_harness->snackText(), l10n().historyDamagedTitle());
        QVERIFY(!cubit()->state().isLoading);
        QCOMPARE(m_store->wholeReads, 1);
        auto* empty =
            m_page->tabContent()->findChild<HistoryEmptyState*>(QStringLiteral("historyEmptyState"));
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->title(), l10n().historyDamagedTitle());
        m_harness->shot(
            QStringLiteral("history-read-failed-%1-%2.png").arg(width).arg(ViewRows::themeName(dark)));
    }

    // Whenever Home is shown, its link field has the focus: typing goes there at once.
    void homeGivesTheLinkFieldTheFocus() {
        // The window must be active for any widget in it to hold the keyboard focus.
        m_harness->window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_harness->window.get()));
        const auto linkField = [this] { return find<QLineEdit>(QStringLiteral("linkField")); };
        QTRY_VERIFY(linkField() && linkField()->hasFocus());
        open(HomeTab::history);
        // find() returns only visible widgets, so the field counts as gone once history replaces
        // home.
        QTRY_VERIFY(!linkField());
        TestTasks::waitFor(m_page->requestDesktopNavigation(HomeTab::home));
        QTRY_VERIFY(linkField() && linkField()->hasFocus());
        // Typing into whatever holds the focus must reach the page's URL controller.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("https://example.com/v/1"));
        QCOMPARE(m_page->urlController()->text(), QStringLiteral("https://example.com/v/1"));
    }

    // Each row gives the tab number, whether selection mode is on, the expected title and
    // subtitle, and the header actions present.
    void headerPerTab_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("selecting");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QStringList>("actions");
        const QString history = l10n().desktopHeaderHistorySubtitle();
        QTest::newRow("home") << 0 << false << l10n().navHome() << QString()
                              << QStringList{"linkHistoryButton"};
        // Tab 2 has no header of its own and shows home's.
        QTest::newRow("settings shown as home")
            << 2 << false << l10n().navHome() << QString() << QStringList{"linkHistoryButton"};
        QTest::newRow("history") << 1 << false << l10n().navHistory() << history
                                 << QStringList{"headerSelect"};
        // While selecting on history, the title counts the selection (0 here) and the selection
        // bar appears.
        QTest::newRow("history selecting")
            << 1 << true << l10n().desktopHeaderSelectedCount(0) << l10n().desktopHeaderSelectionSubtitle()
            << QStringList{"headerSelectAll", "headerCancelSelection"};
        QTest::newRow("folder list") << 3 << false << l10n().historyFoldersTitle() << history
                                     << QStringList{"headerBack", "headerCreateFolder"};
        // Selection mode leaves the folder list header unchanged.
        QTest::newRow("folder list ignores selection") << 3 << true << l10n().historyFoldersTitle() << history
                                                       << QStringList{"headerBack", "headerCreateFolder"};
        // The title is the folder's name, Travel, from the folder f1 that open() requests.
        QTest::newRow("folder downloads")
            << 4 << false << QStringLiteral("Travel") << history << QStringList{"headerBack"};
        QTest::newRow("gallery tools")
            << 6 << false << l10n().galleryToolsAllTitle() << QString() << QStringList{"headerBack"};
    }
    void headerPerTab() {
        QFETCH(int, tab);
        QFETCH(bool, selecting);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QStringList, actions);
        if (selecting) {
            cubit()->toggleSelectionMode();
        }
        open(tab);
        QCOMPARE(m_page->headerTitle(), title);
        QCOMPARE(m_page->headerSubtitle(), subtitle);
        QCOMPARE(headerActions(), actions);
        // The selection bar exists only on history in selection mode.
        QCOMPARE(m_page->selectionBar() != nullptr, selecting && tab == HomeTab::history);
        // The sidebar highlight follows sidebarIndexFor; for example, tab 2 highlights entry 0.
        QCOMPARE(m_page->navigation()->sidebarSelectedIndex(), HomeNavigation::sidebarIndexFor(tab));
    }

    // Asked for folder downloads with no folder, the header falls back to the folder list's title.
    void folderDownloadsWithoutAFolder() {
        open(HomeTab::folderDownloads);
        TestTasks::waitFor(m_page->requestDesktopNavigation(HomeTab::folderDownloads));
        QCOMPARE(m_page->headerTitle(), l10n().historyFoldersTitle());
    }

    // Audio extensions give the audio title whatever their case, and video gives the video title.
    // The subtitle stays the history one, and only the back action shows.
    void editorHeaderNamesTheMedium_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("flac") << "/d/song.flac"
                              << "Edit Audio";
        QTest::newRow("upper-case m4a") << "/d/SONG.M4A"
                                        << "Edit Audio";
        QTest::newRow("webm") << "/d/clip.webm"
                              << "Video Editor";
    }
    void editorHeaderNamesTheMedium() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        open(HomeTab::history);
        m_page->openDesktopEditor(
            FakeHistoryStore::record(QStringLiteral("9"), DownloadStatus::completed, std::nullopt, path));
        QCOMPARE(m_page->tab(), HomeTab::editor);
        QCOMPARE(m_page->headerTitle(), title);
        QCOMPARE(m_page->headerSubtitle(), l10n().desktopHeaderHistorySubtitle());
        QCOMPARE(headerActions(), QStringList{"headerBack"});
    }

    // The editor opened from folder f1 registers a back handler, and the header's arrow runs it,
    // returning to Travel and unregistering it. A second editor opened afterwards registers its
    // own.
    void editorBackArrowReturnsWhereItCameFrom() {
        open(HomeTab::folderDownloads);
        m_page->openDesktopEditor(m_store->records.first());
        QVERIFY(m_page->navigation()->hasEditorBackHandler());
        click(find(QStringLiteral("headerBack")));
        QTRY_COMPARE(m_page->tab(), HomeTab::folderDownloads);
        QCOMPARE(m_page->headerTitle(), QStringLiteral("Travel"));
        QVERIFY(!m_page->navigation()->hasEditorBackHandler());
        // The editor that left clears nothing of a new one's.
        m_page->openDesktopEditor(m_store->records.first());
        QTest::qWait(0);
        QVERIFY(m_page->navigation()->hasEditorBackHandler());
    }

    // Escape that no view takes goes back like the header's arrow; where there is no arrow it
    // does nothing.
    void escapeGoesBack_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("editor") << int(HomeTab::editor) << int(HomeTab::folderDownloads);
        QTest::newRow("folder downloads") << int(HomeTab::folderDownloads) << int(HomeTab::folderList);
        QTest::newRow("gallery tools") << int(HomeTab::galleryTools) << int(HomeTab::home);
        QTest::newRow("history has no arrow") << int(HomeTab::history) << int(HomeTab::history);
    }
    // The editor row first opens folder downloads, so it has somewhere to return to. settleViews()
    // lets the views finish before Escape is sent to the page.
    void escapeGoesBack() {
        QFETCH(int, from);
        QFETCH(int, to);
        if (from == HomeTab::editor) {
            open(HomeTab::folderDownloads);
            m_page->openDesktopEditor(m_store->records.first());
        } else {
            open(from);
        }
        QCOMPARE(m_page->tab(), from);
        settleViews();
        QTest::keyClick(m_page, Qt::Key_Escape);
        QTRY_COMPARE(m_page->tab(), to);
    }

    // With f1 shown, Select all still picks the completed records of every folder, 5, 3 and 1 in
    // list order, and the header counts 3. Cancel leaves selection mode with nothing selected.
    void allSelectsCompletedRecordsOfEveryFolder() {
        open(HomeTab::history);
        cubit()->selectFolder(QStringLiteral("f1"));
        click(find(QStringLiteral("headerSelect")));
        QVERIFY(cubit()->state().isSelectionMode);
        click(find(QStringLiteral("headerSelectAll")));
        QCOMPARE(cubit()->state().selectedItemIds, (QStringList{"5", "3", "1"}));
        QCOMPARE(m_page->headerTitle(), l10n().desktopHeaderSelectedCount(3));
        click(find(QStringLiteral("headerCancelSelection")));
        QVERIFY(!cubit()->state().isSelectionMode);
        QVERIFY(cubit()->state().selectedItemIds.isEmpty());
    }

    // All on a long history, whichever folder is shown: the selection is every completed record
    // in list order and the header counts them; every card, those built before and those built
    // later, shows its own record's selection, and a card clicked off shows its own again.
    void allOnALongHistoryMarksEveryCard_data() {
        QTest::addColumn<std::optional<QString>>("folder");
        QTest::newRow("every record shown") << std::optional<QString>();
        QTest::newRow("one folder shown") << std::optional<QString>(QStringLiteral("f1"));
    }
    void allOnALongHistoryMarksEveryCard() {
        QFETCH(std::optional<QString>, folder);
        using S = DownloadStatus;
        QList<DownloadHistoryModel> records;
        QStringList completed;
        // Builds 20000 records, with ids descending from 1700000020000. Every tenth is
        // downloading, other multiples of 13 have failed, and the rest are completed; every third
        // is in f1. For example, i=130 is downloading, i=26 has failed, and i=33 is completed and
        // in f1.
        for (int i = 20'000; i > 0; --i) {
            const QString id = QString::number(1'700'000'000'000LL + i);
            const S status = i % 10 == 0 ? S::downloading : (i % 13 == 0 ? S::failed : S::completed);
            records << FakeHistoryStore::record(
                id, status, i % 3 == 0 ? std::optional<QString>(QStringLiteral("f1")) : std::nullopt);
            if (status == S::completed) {
                completed << id;
            }
        }
        // Replaces the store's records and reads them into the cubit before the history is shown.
        m_store->records = records;
        TestTasks::waitFor(cubit()->loadDownloads());
        open(HomeTab::history);
        cubit()->selectFolder(folder);
        auto* view = m_page->tabContent()->findChild<HistoryRecordsView*>();
        QVERIFY(view);
        QTRY_VERIFY(!view->isBuilding());
        // Returns empty when every built card agrees with the selection: its params' selected
        // flag, its frame's selected property, and the badge's check or empty-circle glyph.
        // Otherwise it names the first card that disagrees. Fewer than six cards also fails, so an
        // almost empty view cannot pass.
        const auto everyCardShows = [view](const QStringList& selected) -> QString {
            const QSet<QString> chosen(selected.cbegin(), selected.cend());
            QCoreApplication::processEvents();  // cards rebuilt later do so on the next turn
            if (view->cards().size() < 6) {
                return QStringLiteral("only %1 cards").arg(view->cards().size());
            }
            for (HistoryItem* card : view->cards()) {
                const QString id = card->params().download.id;
                const bool on = chosen.contains(id);
                auto* frame = card->findChild<QWidget*>(QStringLiteral("historyCardFrame"));
                auto* badge = card->findChild<QWidget*>(QStringLiteral("historySelectionBadge"));
                auto* mark = badge ? badge->findChild<IconView*>() : nullptr;
                if (card->params().isSelected != on || !frame || frame->property("selected").toBool() != on ||
                    !mark ||
                    mark->glyph() !=
                        (on ? MaterialIcons::checkCircle : MaterialIcons::radioButtonUnchecked)) {
                    return QStringLiteral("card %1 does not show %2")
                        .arg(id, on ? "selected" : "not selected");
                }
            }
            return {};
        };

        click(find(QStringLiteral("headerSelect")));
        QCOMPARE(everyCardShows({}), QString());
        click(find(QStringLiteral("headerSelectAll")));
        // Every completed id, including those outside the shown folder, in list order.
        QCOMPARE(cubit()->state().selectedItemIds, completed);
        QCOMPARE(m_page->headerTitle(), l10n().desktopHeaderSelectedCount(int(completed.size())));
        QCOMPARE(everyCardShows(completed), QString());

        // The far end of the list: cards built after the selection.
        const QList<DownloadHistoryModel>& shown = cubit()->state().downloads;
        // The last record in list order that the shown folder includes. It exists in both rows,
        // since every third record is in f1.
        auto last = std::find_if(shown.crbegin(), shown.crend(), [&folder](const DownloadHistoryModel& r) {
            return !folder || r.folderId == folder;
        });
        view->scrollToRecord(last->id);
        QTRY_VERIFY(!view->isBuilding());
        QTRY_VERIFY(view->card(last->id));
        QCOMPARE(everyCardShows(completed), QString());

        HistoryItem* off = nullptr;
        for (HistoryItem* card : view->cards()) {
            // Takes the first selected card that is on screen, so the click lands on it.
            if (card->params().isSelected && !card->visibleRegion().isEmpty()) {
                off = card;
                break;
            }
        }
        QVERIFY(off);
        const QString offId = off->params().download.id;
        // Clicking a card in selection mode toggles it off. The cubit drops just that id, and the
        // header count falls by one.
        QTest::mouseClick(off, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QStringList rest = completed;
        rest.removeOne(offId);
        QCOMPARE(cubit()->state().selectedItemIds, rest);
        QCOMPARE(m_page->headerTitle(), l10n().desktopHeaderSelectedCount(int(rest.size())));
        QCOMPARE(everyCardShows(rest), QString());

        click(find(QStringLiteral("headerCancelSelection")));
        QVERIFY(cubit()->state().selectedItemIds.isEmpty());
        QCoreApplication::processEvents();
        // After the cancel, every card has dropped both selection mode and its selected flag.
        for (HistoryItem* card : view->cards()) {
            QVERIFY(!card->params().isSelectionMode && !card->params().isSelected);
        }
    }

    // The selection lives in the cubit. It survives a visit to the folder list, where the bar is
    // hidden, and shows again on return.
    void selectionSurvivesFolderManagement() {
        open(HomeTab::history);
        selectIds({QStringLiteral("3")});
        open(HomeTab::folderList);
        QVERIFY(!m_page->selectionBar());
        TestTasks::waitFor(m_page->requestDesktopNavigation(HomeTab::history));
        QCOMPARE(m_page->headerTitle(), l10n().desktopHeaderSelectedCount(1));
        QVERIFY(m_page->selectionBar());
    }

    // In selection mode with nothing selected, both actions show the same inactive colour, and
    // clicking them opens no route.
    void emptySelectionOpensNothing() {
        open(HomeTab::history);
        selectIds({});
        auto* del = find<NeoContainer>(QStringLiteral("selectionDelete"));
        auto* move = find<NeoContainer>(QStringLiteral("selectionMove"));
        QCOMPARE(del->color(), QColor(0xFFE0E0E0));
        QCOMPARE(move->color(), QColor(0xFFE0E0E0));
        click(del);
        click(move);
        QCOMPARE(m_harness->topRoute(), nullptr);
    }

    // One pass: every selected record in one delete, in selection order, and one read of the
    // history after it, however many there were.
    void bulkDeleteGoesInOrderThenLeavesSelection() {
        open(HomeTab::history);
        // The selection order differs from list order, to show that the delete follows the
        // selection.
        const QStringList ids{"3", "1", "5", "2", "4"};
        selectIds(ids);
        // Waits out any read already running, so the count below sees only the read that follows
        // the delete.
        QTRY_VERIFY(!cubit()->isReading());
        const int reads = m_store->wholeReads;
        click(find(QStringLiteral("selectionDelete")));
        OverlayRoute* dialog = m_harness->topRoute();
        QVERIFY(dialog);
        QCOMPARE(dialog->options().name, QStringLiteral("bulkDeleteDialog"));
        QCOMPARE(find<QLabel>(QStringLiteral("bulkDeleteMessage"))->text(),
                 l10n().historyDeleteItemsMessage(5));
        click(find(QStringLiteral("bulkDeleteConfirm")));
        QTRY_VERIFY(!dialog->isShown());
        QCOMPARE(m_store->deleted, ids);
        QCOMPARE(m_store->bulkDeletes, 1);
        QVERIFY(!cubit()->state().isSelectionMode);
        QVERIFY(cubit()->state().selectedItemIds.isEmpty());
        // All five records were selected, so the list empties.
        QTRY_VERIFY(cubit()->state().downloads.isEmpty());
        QTest::qWait(20);
        QCOMPARE(m_store->wholeReads, reads + 1);
    }

    // The records go in one transaction: one that cannot be deleted keeps them all, and the
    // selection and the dialog stay as they were.
    void aFailingDeleteDeletesNothing() {
        open(HomeTab::history);
        const QStringList ids{"3", "1", "5", "2"};
        selectIds(ids);
        // The store refuses record 5. Records before and after it in the selection must survive
        // too, since nothing is deleted.
        m_store->failDeleteOf = QStringLiteral("5");
        click(find(QStringLiteral("selectionDelete")));
        OverlayRoute* dialog = m_harness->topRoute();
        click(find(QStringLiteral("bulkDeleteConfirm")));
        // A fixed wait, because the expected outcome is that nothing changes.
        QTest::qWait(50);
        QCOMPARE(m_store->deleted, QStringList());
        QVERIFY(dialog->isShown());
        QVERIFY(cubit()->state().isSelectionMode);
        QCOMPARE(cubit()->state().selectedItemIds, ids);
        QCOMPARE(m_store->records.size(), 5);
    }

    // The whole selection in one write, then one read of the history.
    void moveSheetMovesTheSelection() {
        open(HomeTab::history);
        selectIds({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        QTRY_VERIFY(!cubit()->isReading());
        const int reads = m_store->wholeReads;
        click(find(QStringLiteral("selectionMove")));
        OverlayRoute* sheet = m_harness->topRoute();
        QVERIFY(sheet);
        QCOMPARE(sheet->options().kind, RouteKind::BottomSheet);
        // Only visible rows count, skipping hidden ones left by rebuilds. That leaves the two
        // sample folders.
        QList<QWidget*> rows = m_harness->window->findChildren<QWidget*>(QStringLiteral("bulkMoveFolder"));
        rows.removeIf([](QWidget* w) { return !w->isVisible(); });
        QCOMPARE(rows.size(), 2);
        click(rows.at(1));  // "Music"
        QTRY_VERIFY(!sheet->isShown());
        QVERIFY(!cubit()->state().isSelectionMode);
        for (const auto& r : m_store->records) {
            if (r.id == QLatin1String("1") || r.id == QLatin1String("2") || r.id == QLatin1String("3")) {
                // Every selected record now sits in f2, the folder of the second row.
                QCOMPARE(r.folderId, std::optional<QString>(QStringLiteral("f2")));
            }
        }
        QTest::qWait(20);
        // The move is followed by exactly one more whole read.
        QCOMPARE(m_store->wholeReads, reads + 1);
    }

    // More folders than the sheet's height holds: the list scrolls to the last one, which
    // can then be chosen.
    void moveSheetScrollsToEveryFolder() {
        // Thirty extra folders, giving 32 rows together with the two samples.
        for (int i = 0; i < 30; ++i) {
            m_store->folders << FakeHistoryStore::folder(QStringLiteral("x%1").arg(i),
                                                         QStringLiteral("Folder %1").arg(i));
        }
        TestTasks::waitFor(cubit()->loadDownloads());
        open(HomeTab::history);
        selectIds({QStringLiteral("1")});
        click(find(QStringLiteral("selectionMove")));
        OverlayRoute* sheet = m_harness->topRoute();
        QVERIFY(sheet);
        auto* list = sheet->findChild<QScrollArea*>(QStringLiteral("bulkMoveList"));
        QVERIFY(list);
        QVERIFY(list->verticalScrollBar()->maximum() > 0);
        // The sheet still fits in the window: the list scrolls instead of the sheet growing.
        QVERIFY(sheet->content()->height() <= m_harness->window->height());
        QList<QWidget*> rows = sheet->findChildren<QWidget*>(QStringLiteral("bulkMoveFolder"));
        QCOMPARE(rows.size(), 32);
        QWidget* last = rows.constLast();
        // A row counts as in view only when it lies entirely inside the viewport.
        const auto inView = [list](QWidget* row) {
            const QRect at(row->mapTo(list->viewport(), QPoint(0, 0)), row->size());
            return list->viewport()->rect().contains(at);
        };
        QVERIFY(!inView(last));
        // The wheel, a notch at a time, reaches it.
        for (int notch = 0; notch < 100 && !inView(last); ++notch) {
            // A delta of -120 on the y axis is one wheel notch scrolling down.
            QWheelEvent wheel(QPointF(10, 10), list->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                              QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(list->viewport(), &wheel);
        }
        QVERIFY(inView(last));
        auto* tile = qobject_cast<AppListTile*>(last);
        QVERIFY(tile);
        QString lastId;
        // Maps the row's title back to a folder id. The folder names are distinct here.
        for (const DownloadFolderModel& folder : cubit()->state().folders) {
            if (folder.name == tile->title()) {
                lastId = folder.id;
            }
        }
        QVERIFY(!lastId.isEmpty());
        click(last);
        QTRY_VERIFY(!sheet->isShown());
        const auto moved =
            std::find_if(m_store->records.cbegin(), m_store->records.cend(),
                         [](const DownloadHistoryModel& r) { return r.id == QLatin1String("1"); });
        QCOMPARE(moved->folderId, std::optional<QString>(lastId));
    }

    // With no folders, the sheet shows its empty message and no folder rows.
    void moveSheetWithoutFoldersSaysSo() {
        m_store->folders.clear();
        TestTasks::waitFor(cubit()->loadDownloads());
        open(HomeTab::history);
        selectIds({QStringLiteral("1")});
        click(find(QStringLiteral("selectionMove")));
        QVERIFY(find(QStringLiteral("bulkMoveEmpty")));
        QVERIFY(!find(QStringLiteral("bulkMoveFolder")));
    }

    // cleanup() drops the world built by init() before a wider one is set up.
    void widths() {
        cleanup();
        // The panel's inside is 1600 wide here.
        const int window =
            1600 + 2 * 20 + HomePage::kSidebarExpandedWidth + 20 + 2 * int(NeoContainer::kBorderWidth) + 4;
        setUp(QSize(window, 900));
        QWidget* panel = m_page->tabContent()->parentWidget();
        QCOMPARE(panel->width(), 1600);
        for (int tab : {HomeTab::home, HomeTab::folderList, HomeTab::folderDownloads, HomeTab::galleryTools,
                        HomeTab::history}) {
            open(tab);
            QWidget* content = m_page->tabContent();
            QCOMPARE(content->width(), 1600);
            auto* box = qobject_cast<MaxWidthBox*>(content);
            // History fills the panel without a max-width box. Every other tab centres a child of
            // kContentMaxWidth, at x = (1600 − kContentMaxWidth) / 2 and y = 0.
            if (tab == HomeTab::history) {
                QVERIFY(!box);
                continue;
            }
            QVERIFY(box);
            QCOMPARE(box->child()->width(), HomePage::kContentMaxWidth);
            QCOMPARE(box->child()->x(), (1600 - HomePage::kContentMaxWidth) / 2);
            QCOMPARE(box->child()->y(), 0);
        }
    }

    void homeLayoutSwitchesAbove850() {
        // A standalone HomeContent set as the harness host's page. At 850 wide it is still narrow,
        // and it turns wide at 851.
        auto* content = new HomeContent(new QWidget(), new QWidget(), *m_remote);
        m_harness->host->setPage(content);
        content->resize(850, 700);
        QVERIFY(!content->isWide());
        QVERIFY(!content->faq()->hasSubtitle());
        // Opens entry 0 in the narrow layout, so the test can show that the switch drops it.
        content->faq()->toggleEntry(0);
        content->resize(851, 700);
        QVERIFY(content->isWide());
        QVERIFY(content->faq()->hasSubtitle());
        QCOMPARE(content->faq()->openEntry(), std::nullopt);  // made anew in its new place
        content->resize(850, 700);
        QVERIFY(!content->isWide());
    }

    void sidebarStaysCompactUntilFullyExpanded() {
        // Real durations with a manual clock let the test step the animation by hand. Both are set
        // back to the zero scale at the end.
        Motion::setDurationScale(1.0);
        Motion::setManualClock(true);
        m_page->setMacosSidebarCollapsed(true);
        QVERIFY(m_page->isSidebarCompact());
        Motion::advance(HomePage::kSidebarAnimationMs);
        QCOMPARE(m_page->sidebarArea()->width(), HomePage::kSidebarCollapsedWidth);
        m_page->setMacosSidebarCollapsed(false);
        // Halfway through expanding, the width lies between the two sizes and the sidebar still
        // counts as compact. It stops being compact only at full width.
        Motion::advance(HomePage::kSidebarAnimationMs / 2);
        QVERIFY(m_page->sidebarArea()->width() > HomePage::kSidebarCollapsedWidth);
        QVERIFY(m_page->sidebarArea()->width() < HomePage::kSidebarExpandedWidth);
        QVERIFY(m_page->isSidebarCompact());
        Motion::advance(HomePage::kSidebarAnimationMs);
        QCOMPARE(m_page->sidebarArea()->width(), HomePage::kSidebarExpandedWidth);
        QVERIFY(!m_page->isSidebarCompact());
        Motion::setManualClock(false);
        Motion::setDurationScale(0.0);
    }

    void retranslatesTheHeader() {
        // Switches the locale, then sends LanguageChange to the window so the header retranslates.
        // cleanup() restores en.
        LocaleController::instance().setLocale(QStringLiteral("de"));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(m_harness->window.get(), &change);
        QCOMPARE(m_page->headerTitle(), QStringLiteral("Startseite"));
    }
};

QTEST_MAIN(TstHomePage)
#include "tst_home_page.moc"
