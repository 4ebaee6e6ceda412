/*
 * Tests the maintenance page shown when the fake remote config reports maintenance. It covers the
 * page's English text and look, the busy state of retry, the snack bar when maintenance persists
 * or the fetch fails, and the page's removal when the flag clears through a retry or a live
 * update. init builds a fresh environment and shell for each test, with onboarding already marked
 * as seen.
 */
#include <QLabel>
#include <QTest>

#include "app/app.h"
#include "features/maintenance/presentation/maintenance_page.h"
#include "infrastructure/shared/views/circular_progress.h"
#include "infrastructure/shared/views/icon_view.h"
#include "infrastructure/shared/views/material_icons.h"
#include "infrastructure/shared/views/neo_container.h"
#include "infrastructure/shared/views/overlay_host.h"
#include "infrastructure/shared/views/toast_view.h"
#include "platform/locale/device_locale.h"
#include "platform/preferences/memory_preference_store.h"
#include "shell_test_kit.h"
#include "support/fake_remote_config_service.h"
#include "support/test_environment.h"
#include "support/view_harness.h"

using namespace ShellTestKit;

namespace {
const QString kStillDown = QStringLiteral("Still under maintenance. Please try again later.");

QString snackText(OverlayHost* host) {
    return snackBarText(host);
}
}  // namespace

class MaintenanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        ShellTestKit::init();
        DeviceLocale::setOverride(QLocale(QStringLiteral("en_US")));
    }

    void init() {
        m_env = std::make_unique<TestEnvironment>();
        // Written before the shell opens, so the App reads it at load.
        m_env->preferences().setValue(QStringLiteral("hasSeenOnboarding"), true);
        m_flags = std::make_shared<FakeRemoteConfigService>();
        m_flags->setMaintenance(true);
        m_shell = openShell(m_flags);
        // A QPointer, so the tests can see the page being deleted.
        m_page = qobject_cast<MaintenancePage*>(m_shell.app->maintenancePage());
        QVERIFY(m_page);
    }

    void cleanup() {
        // The shell is dropped before the environment it was built on.
        m_shell = {};
        m_env.reset();
    }

    void showsTheNoticeInEnglish() {
        QCOMPARE(m_page->findChild<QLabel*>(QStringLiteral("MaintenanceTitle"))->text(),
                 QStringLiteral("Under Maintenance"));
        QCOMPARE(m_page->findChild<QLabel*>(QStringLiteral("MaintenanceRetryLabel"))->text(),
                 QStringLiteral("Check again"));
        auto* icon = m_page->findChild<IconView*>();
        QVERIFY(icon);
        QCOMPARE(icon->glyph(), MaterialIcons::engineering);
        QCOMPARE(icon->iconSize(), std::optional<qreal>(48));
        QCOMPARE(m_page->retryButton()->color(), QColor(0xFF6366F1));
        QVERIFY(!m_page->isBusy());
    }

    void retryWhileStillDownShowsTheSnackBar() {
        m_flags->setRemoteMaintenance(true);
        // Fetches stay pending until release, so the busy state can be observed.
        m_flags->holdFetches(true);
        auto* label = m_page->findChild<QLabel*>(QStringLiteral("MaintenanceRetryLabel"));
        auto* spinner = m_page->findChild<CircularProgress*>();

        click(m_page->retryButton());
        QVERIFY(m_page->isBusy());
        QVERIFY(spinner->isVisible() && !label->isVisible());
        QCOMPARE(spinner->size(), QSize(20, 20));
        // A tap during the check starts nothing.
        click(m_page->retryButton());
        // The second tap during the check started no new fetch.
        QCOMPARE(m_flags->fetchCount(), 1);

        m_flags->release();
        QTRY_VERIFY(!m_page->isBusy());
        QVERIFY(label->isVisible() && !spinner->isVisible());
        OverlayHost* host = m_shell.app->overlayHost();
        QCOMPARE(snackText(host), kStillDown);
        // The snack bar shows above the cover.
        QWidget* bar = host->currentSnackBar();
        // Hit-tests the bar's centre: it must be the bar or one of its children, not the cover
        // beneath.
        QWidget* hit = host->childAt(bar->geometry().center());
        QVERIFY(hit == bar || bar->isAncestorOf(hit));
        QCOMPARE(m_shell.app->maintenancePage(), m_page.data());
    }

    void aFailedFetchKeepsThePageAndSaysStillDown() {
        // nullopt makes the fetch fail; the page must treat that like a still-set flag.
        m_flags->setRemoteMaintenance(std::nullopt);
        click(m_page->retryButton());
        QTRY_VERIFY(!m_page->isBusy());
        QCOMPARE(snackText(m_shell.app->overlayHost()), kStillDown);
        QCOMPARE(m_shell.app->maintenancePage(), m_page.data());
    }

    void retryAfterTheFlagClearedRemovesThePage() {
        m_flags->setRemoteMaintenance(false);
        click(m_page->retryButton());
        // The App drops the page at once, but the object is deleted only after events run, so the
        // QPointer is polled.
        QVERIFY(!m_shell.app->maintenancePage());
        QTRY_VERIFY(!m_page);
        QVERIFY(snackText(m_shell.app->overlayHost()).isEmpty());
    }

    void aLiveUpdateRemovesThePageWithoutATap() {
        m_flags->setMaintenance(false);
        QVERIFY(!m_shell.app->maintenancePage());
        QTRY_VERIFY(!m_page);
        // setMaintenance changes the live value, so the page goes without any fetch.
        QCOMPARE(m_flags->fetchCount(), 0);
    }

    void thePageGoingAwayDuringACheckShowsNothing() {
        m_flags->setRemoteMaintenance(true);
        m_flags->holdFetches(true);
        click(m_page->retryButton());
        m_flags->setMaintenance(false);
        QTRY_VERIFY(!m_page);
        m_flags->release();
        // Lets the released fetch complete after the page is gone; it must show no snack bar.
        QCoreApplication::processEvents();
        QVERIFY(snackText(m_shell.app->overlayHost()).isEmpty());
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::shared_ptr<FakeRemoteConfigService> m_flags;
    Shell m_shell;
    QPointer<MaintenancePage> m_page;
};

QTEST_MAIN(MaintenanceTest)
#include "tst_maintenance.moc"
