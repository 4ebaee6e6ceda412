/*
 * Drives the home page's copied-link history end to end: each test builds a fresh page with a list
 * stored under DesktopLinkHistory's preference key, reads the header button's badge, then opens
 * the history sheet with a real click and acts on its entries. Results are checked in three places
 * that must agree: the in-memory preference store, the page's desktopLinkHistory and the sheet's
 * visible entries. open must run before any helper, because the helpers read m_env, m_page and
 * m_harness. cleanup tears these down again so no row sees another's preferences or overlays.
 */
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

#include "app/home_tab_pages.h"
#include "fake_history_store.h"
#include "fake_home_repository.h"
#include "features/home/presentation/pages/home_page.h"
#include "features/home/presentation/widgets/desktop_link_history.h"
#include "features/home/presentation/widgets/link_history_sheet.h"
#include "infrastructure/di/app_services.h"
#include "infrastructure/di/sl.h"
#include "infrastructure/service/firebase_remote_config_service.h"
#include "infrastructure/shared/theme/app_theme.h"
#include "infrastructure/shared/theme/app_theme_context_x.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/overlay_route.h"
#include "infrastructure/shared/views/text_editing_controller.h"
#include "infrastructure/shared/views/toast_view.h"
#include "platform/logging/logger.h"
#include "platform/preferences/memory_preference_store.h"
#include "support/fake_remote_config_service.h"
#include "support/test_environment.h"
#include "support/view_harness.h"
#include "support/wait_for_task.h"

namespace {
const QString kKey = DesktopLinkHistory::kPreferenceKey;

// Clicks the widget's centre and then drains the event queue once, so slots queued by the click
// have run before the caller checks anything; a null widget fails the test with a message instead
// of crashing in rect().
void click(QWidget* widget) {
    QVERIFY2(widget, "widget to click is missing");
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    QCoreApplication::processEvents();
}

QStringList numbered(int count) {
    QStringList links;
    for (int i = 1; i <= count; ++i) {
        links << QStringLiteral("https://site%1.example/v/%1").arg(i);
    }
    return links;
}
}  // namespace

class LinkHistorySheetTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> m_env;
    // Installed by open and kept as a member so it stays alive for the whole test until cleanup
    // releases it.
    std::unique_ptr<FakeHistoryStore> m_store;
    std::unique_ptr<ViewHarness> m_harness;
    HomePage* m_page = nullptr;

    MemoryPreferenceStore& prefs() const { return m_env->preferences(); }
    // A missing key and a stored empty list both come back as an empty QStringList, so rows
    // expecting no links compare equal either way.
    QStringList stored() const { return prefs().getStringList(kKey).value_or(QStringList{}); }

    // The page with `links` stored before it starts.
    void open(const QStringList& links, bool dark = false) {
        // Each call starts from a new environment, so preferences written by an earlier row are
        // gone; an empty list writes nothing, which leaves the key absent rather than set to an
        // empty list.
        m_env = std::make_unique<TestEnvironment>();
        if (!links.isEmpty()) {
            prefs().setValue(kKey, links);
        }
        m_store = std::make_unique<FakeHistoryStore>();
        m_store->install();
        // The global remote-config instance and the service locator are replaced before the page
        // is built, so the page and its HomeCubit factory pick up these fakes and not anything
        // left by an earlier row.
        FirebaseRemoteConfigService::setInstance(std::make_shared<FakeRemoteConfigService>());
        auto repository = std::make_shared<FakeHomeRepository>();
        sl.reset();
        sl.registerFactory<HomeCubit>([repository] { return makeHomeCubit(repository); });
        m_harness = std::make_unique<ViewHarness>(QSize(1500, 900));
        m_harness->useTheme(dark);
        m_page = new HomePage(AppServices::fromProcess(), makeHomeTabPages());
        m_harness->setPage(m_page);
        // The page may not hold the stored history right after construction, so this polls until
        // its copy equals links before any test reads the badge.
        QTRY_COMPARE(m_page->desktopLinkHistory(), links);
    }

    // Drains events first so that a button or badge rebuilt by a change that just finished is the
    // one found; the lookup is by object name inside the page header and gives nullptr if the name
    // is absent.
    QWidget* button() const {
        QCoreApplication::processEvents();
        return m_page->header()->findChild<QWidget*>(QStringLiteral("linkHistoryButton"));
    }
    // The badge's number as shown, or an empty text when there is no badge.
    QString badge() const {
        QWidget* badgeView = button()->findChild<QWidget*>(QStringLiteral("linkHistoryBadge"));
        return badgeView ? badgeView->findChild<QLabel*>()->text() : QString();
    }
    // Null unless the topmost overlay route is shown and holds a LinkHistorySheet, so
    // QTRY_VERIFY(!sheet()) waits for the sheet to close.
    LinkHistorySheet* sheet() const {
        OverlayRoute* route = m_harness->host->topRoute();
        return route && route->isShown() ? qobject_cast<LinkHistorySheet*>(route->content()) : nullptr;
    }
    LinkHistorySheet* openSheet() {
        click(button());
        // QTRY_VERIFY returns without a value on failure, which cannot compile inside a function
        // returning a pointer, so it runs in a lambda called at once; on timeout the failure is
        // recorded and sheet() below gives nullptr.
        [&] { QTRY_VERIFY(sheet()); }();
        return sheet();
    }
    // Collects the link property of every entry that is not hidden, in the sheet's order, so
    // entries the sheet has hidden are left out.
    QStringList shownLinks() const {
        QStringList links;
        for (QWidget* entry : sheet()->entries()) {
            if (!entry->isHidden()) {
                links << entry->property("link").toString();
            }
        }
        return links;
    }
    QWidget* entryFor(const QString& link) const {
        for (QWidget* entry : sheet()->entries()) {
            if (entry->property("link").toString() == link) {
                return entry;
            }
        }
        return nullptr;
    }
    // Empty when there is no current snack bar or when it is not a SnackBarView.
    QString snackBar() const {
        auto* bar = qobject_cast<SnackBarView*>(m_harness->host->currentSnackBar());
        return bar ? bar->message() : QString();
    }

private Q_SLOTS:
    void initTestCase() {
        prepareViewTests();
        Logger::setConsoleEnabled(false);
    }

    // Tears down in the reverse of the order open builds things, with the harness and its page
    // first and the environment last; m_page is not deleted here, only forgotten.
    void cleanup() {
        m_harness.reset();
        m_store.reset();
        m_env.reset();
        m_page = nullptr;
    }

    // Each row stores links and names the badge it expects: no badge for an empty list, otherwise
    // the count, so numbered(14) shows 14.
    void buttonBadgeAndSheet_data() {
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("expectedBadge");
        QTest::newRow("no links: no badge, the empty state") << QStringList{} << QString();
        QTest::newRow("three links") << numbered(3) << "3";
        QTest::newRow("a longer stored list is shown whole") << numbered(14) << "14";
    }
    void buttonBadgeAndSheet() {
        QFETCH(QStringList, links);
        QFETCH(QString, expectedBadge);
        open(links);
        QCOMPARE(badge(), expectedBadge);
        QCOMPARE(button()->toolTip(), QStringLiteral("Show copied link history"));

        LinkHistorySheet* s = openSheet();
        QCOMPARE(shownLinks(), links);
        // The clear-all button and the empty state are exclusive: one exists exactly when the
        // other does not.
        QCOMPARE(bool(s->clearAllButton()), !links.isEmpty());
        QCOMPARE(bool(s->emptyState()), links.isEmpty());
        if (!links.isEmpty()) {
            QWidget* first = entryFor(links.first());
            QCOMPARE(first->findChild<QLabel*>(QStringLiteral("linkHistoryHost"))->text(),
                     QStringLiteral("site1.example"));
            QCOMPARE(first->findChild<QWidget*>(QStringLiteral("linkHistoryRemove"))->toolTip(),
                     QStringLiteral("Remove"));
        }
        // Dismissible: a click outside closes it and changes nothing.
        QWidget* barrier = m_harness->window->childAt(200, 400);
        // Window point (200, 400) is expected to land outside the sheet; childAt finds whatever
        // widget lies there, and mapFrom converts the point because mouseClick takes a position
        // local to the widget it clicks.
        QTest::mouseClick(barrier, Qt::LeftButton, Qt::NoModifier,
                          barrier->mapFrom(m_harness->window.get(), QPoint(200, 400)));
        QTRY_VERIFY(!sheet());
        QCOMPARE(stored(), links);
    }

    // Each row gives the list before, the action (remove, clear, or reuse by clicking the entry
    // itself), the link acted on and the list expected after; the three-link list holds two links
    // that differ only in the case of the host.
    void actions_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("after");
        const QStringList three{"https://a.example/1", "https://A.example/1", "https://b.example/2"};
        QTest::newRow("remove compares exactly")
            << three << "remove"
            << "https://a.example/1" << QStringList{"https://A.example/1", "https://b.example/2"};
        QTest::newRow("removing the last leaves the empty state")
            << QStringList{"https://a.example/1"} << "remove"
            << "https://a.example/1" << QStringList{};
        QTest::newRow("clear all") << three << "clear" << QString() << QStringList{};
        QTest::newRow("reuse moves the link to the top")
            << three << "reuse"
            << "https://b.example/2"
            << QStringList{"https://b.example/2", "https://a.example/1", "https://A.example/1"};
        QTest::newRow("reusing the newest keeps the order")
            << QStringList{"https://b.example/2", "https://c.example/3"} << "reuse"
            << "https://b.example/2" << QStringList{"https://b.example/2", "https://c.example/3"};
    }
    void actions() {
        QFETCH(QStringList, before);
        QFETCH(QString, action);
        QFETCH(QString, link);
        QFETCH(QStringList, after);
        open(before);
        // The field text and the clipboard are set to known values first, so reuse can be seen
        // replacing them and the other actions can be seen leaving them alone.
        m_page->urlController()->setText(QStringLiteral("typed"));
        QGuiApplication::clipboard()->clear();
        LinkHistorySheet* s = openSheet();
        // Counted after the sheet opens, so only the writes made by the action are measured.
        const int writes = prefs().writeCount();

        if (action == QLatin1String("remove")) {
            click(entryFor(link)->findChild<QWidget*>(QStringLiteral("linkHistoryRemove")));
        } else if (action == QLatin1String("clear")) {
            click(s->clearAllButton());
        } else {
            // A click on the entry's body, not on its remove button, is the reuse action.
            click(entryFor(link));
        }

        QTRY_COMPARE(stored(), after);
        QCOMPARE(prefs().writeCount(), writes + 1);  // the whole list, once, even when unchanged
        QCOMPARE(m_page->desktopLinkHistory(), after);
        // The badge follows the new count, so removing one of three links leaves 2, and the badge
        // is gone at zero.
        QCOMPARE(badge(), after.isEmpty() ? QString() : QString::number(after.size()));
        if (action == QLatin1String("reuse")) {
            QTRY_VERIFY(!sheet());
            QCOMPARE(m_page->urlController()->text(), link);
            QCOMPARE(m_page->urlController()->cursorPosition(), -1);  // the caret at the end
            QCOMPARE(QGuiApplication::clipboard()->text(), link);
            // Reuse also switches the page to the home tab.
            QCOMPARE(m_page->tab(), int(HomeTab::home));
            QCOMPARE(snackBar(), QStringLiteral("Link added to the input and copied to clipboard."));
        } else {
            // The sheet stays open and follows.
            QCOMPARE(sheet(), s);
            // Polled because the entries may be rebuilt only after the stored list changes.
            QTRY_COMPARE(shownLinks(), after);
            QCOMPARE(s->links(), after);
            QCOMPARE(bool(s->clearAllButton()), !after.isEmpty());
            QCOMPARE(bool(s->emptyState()), after.isEmpty());
            QCOMPARE(m_page->urlController()->text(), QStringLiteral("typed"));
            QCOMPARE(snackBar(), QString());
        }
    }

    // One row per action, each run while preference writes fail.
    void aFailingWriteChangesNothing_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("remove") << "remove";
        QTest::newRow("clear") << "clear";
        QTest::newRow("reuse") << "reuse";
    }
    void aFailingWriteChangesNothing() {
        QFETCH(QString, action);
        const QStringList links{"https://a.example/1", "https://b.example/2"};
        open(links);
        LinkHistorySheet* s = openSheet();
        // Writes are made to fail only once the page and sheet are up, so the setup in open is not
        // affected.
        prefs().setFailWrites(true);

        if (action == QLatin1String("remove")) {
            click(entryFor(links.first())->findChild<QWidget*>(QStringLiteral("linkHistoryRemove")));
        } else if (action == QLatin1String("clear")) {
            click(s->clearAllButton());
        } else {
            // Reuse acts on the second link, so a reuse that succeeded would have moved it to the
            // front.
            click(entryFor(links.last()));
        }
        // No change is expected, so there is no condition to poll for; a fixed wait gives queued
        // work time to run before the checks.
        QTest::qWait(50);

        QCOMPARE(stored(), links);
        QCOMPARE(m_page->desktopLinkHistory(), links);
        QCOMPARE(badge(), QStringLiteral("2"));
        QCOMPARE(sheet(), s);  // still open, with its list as it was
        QCOMPARE(s->links(), links);
        QCOMPARE(shownLinks(), links);
        QCOMPARE(snackBar(), QString());
        if (action == QLatin1String("reuse")) {
            // The steps before the write stand: the link is in the field and on the clipboard.
            QCOMPARE(m_page->urlController()->text(), links.last());
            QCOMPARE(QGuiApplication::clipboard()->text(), links.last());
        }
    }

    // With KLIPVANE_SCREENSHOT_DIR set, the button and the sheet are written there as PNG files.
    void rendersInBothThemes_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QStringList>("links");
        const QStringList links{
            "https://www.tiktok.com/@klipvane/video/7301234567890123456",
            "https://www.youtube.com/"
            "watch?v=dQw4w9WgXcQ&list=PL1234567890abcdefghijklmnopqrstuvwxyz&index=7&t=42s",
            "https://soundcloud.com/klipvane/night-drive", "https://www.instagram.com/reel/C1a2b3c4d5e/"};
        QTest::newRow("light") << false << links;
        QTest::newRow("dark") << true << links;
        QTest::newRow("light-empty") << false << QStringList{};
    }
    void rendersInBothThemes() {
        QFETCH(bool, dark);
        QFETCH(QStringList, links);
        open(links, dark);
        // The data tag (light, dark or light-empty) names the files, so the dark row writes
        // link-history-dark.png for the sheet.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        saveScreenshot(m_page->header()->grab().toImage(),
                       QStringLiteral("link-history-button-%1.png").arg(tag));
        openSheet();
        const QImage image = m_harness->shot(QStringLiteral("link-history-%1.png").arg(tag));
        const AppSurfaces surfaces = dark ? AppSurfaces::dark() : AppSurfaces::light();
        // A point 4 px in from the sheet's bottom-right corner, mapped to window coordinates, must
        // show the theme's sheet surface colour in the captured image, so the sheet is checked as
        // painted and not through a widget property.
        const QPoint inside =
            sheet()->mapTo(m_harness->window.get(), QPoint(sheet()->width() - 4, sheet()->height() - 4));
        QCOMPARE(image.pixelColor(inside), surfaces.sheet);
    }

    void capturedLinksShowOnTheBadge() {
        open(numbered(12));
        // The captured link has spaces on both sides, which capture trims before storing.
        TestTasks::waitFor(m_page->captureLinkHistoryEntry(QStringLiteral("  https://new.example/x  ")));
        // Twelve stored links plus one captured still show 12, so capturing keeps at most 12,
        // while a longer list already stored, as in the 14-link row, is shown whole.
        QCOMPARE(badge(), QStringLiteral("12"));
        QCOMPARE(m_page->desktopLinkHistory().first(), QStringLiteral("https://new.example/x"));
        // The page's list and the stored preference agree after the capture.
        QCOMPARE(stored(), m_page->desktopLinkHistory());
    }
};

QTEST_MAIN(LinkHistorySheetTest)
#include "tst_link_history_sheet.moc"
