// The window's first frame is the chosen theme's: the host reads the saved theme (and the
// desktop's appearance for the System mode) before it is shown, so the frame drawn on show,
// before App's start-up has built anything, is already the theme's page background. With the
// System mode on a desktop whose portal answers late, the first frame is in the scheme the app
// saw last time, and the portal's answer corrects it when it comes.
#include <QApplication>
#include <QScopeGuard>
#include <QTest>

#include "app_engine.h"
#include "features/home/presentation/pages/home_page.h"
#include "infrastructure/database/database_helper.h"
#include "infrastructure/service/notification_service.h"
#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_surfaces.h"
#include "main_host_window.h"
#include "platform/appearance/portal_appearance.h"
#include "platform/appearance/system_appearance.h"
#include "platform/logging/logger.h"
#include "platform/preferences/memory_preference_store.h"
#include "support/fake_desktop_portal.h"
#include "support/fake_local_notifications.h"
#include "support/private_bus.h"
#include "support/test_environment.h"
#include "support/view_harness.h"

namespace {
// How many sampled points of `frame` differ from the page background of the dark or light
// theme, and the first of them.
QString wrongPoints(const QImage& frame, bool dark) {
    const QRgb expected = (dark ? AppSurfaces::dark() : AppSurfaces::light()).background.rgb() | 0xFF000000;
    int wrong = 0;
    QString first;
    for (int y = 0; y < frame.height(); y += 3) {
        for (int x = 0; x < frame.width(); x += 3) {
            const QRgb seen = frame.pixel(x, y) | 0xFF000000;
            if (seen != expected && wrong++ == 0) {
                first = QStringLiteral("%1 at (%2, %3)").arg(QColor(seen).name()).arg(x).arg(y);
            }
        }
    }
    return wrong == 0 ? QString()
                      : QStringLiteral("%1 points differ from %2, first %3")
                            .arg(wrong)
                            .arg(QColor(expected).name(), first);
}
}  // namespace

class MainHostWindowFirstFrameTest : public QObject {
    Q_OBJECT
    PrivateBus m_bus;
    QString m_busError;  // why the private bus did not start

private Q_SLOTS:
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        prepareViewTests();
        if (!m_bus.start(&m_busError) && m_busError.isEmpty()) {
            m_busError = QStringLiteral("the private bus did not start");
        }
    }

    void theFirstFrameIsTheChosenTheme_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("desktopDark");
        QTest::addColumn<bool>("dark");
        QTest::addRow("dark") << QStringLiteral("dark") << false << true;
        QTest::addRow("light on a dark desktop") << QStringLiteral("light") << true << false;
        QTest::addRow("system, dark desktop") << QStringLiteral("system") << true << true;
        QTest::addRow("dark again after light") << QStringLiteral("dark") << false << true;
    }
    void theFirstFrameIsTheChosenTheme() {
        QFETCH(QString, mode);
        QFETCH(bool, desktopDark);
        QFETCH(bool, dark);
        TestEnvironment env;
        env.preferences().setValue(QStringLiteral("hasSeenOnboarding"), true);
        env.preferences().setValue(QStringLiteral("language_code"), QStringLiteral("en"));
        env.preferences().setValue(QStringLiteral("theme_mode"), mode);
        FixedAppearance desktop(desktopDark ? ColorSchemePreference::Dark : ColorSchemePreference::Light);
        ActiveTheme::instance().setAppearance(&desktop);

        AppEngine engine;
        auto window = std::make_unique<MainHostWindow>(&engine);
        window->setMinimumSize(0, 0);
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window->resize(640, 480);
        window->show();
        // The frame of the show itself: App's start-up runs only on a later turn of the loop.
        const QImage frame = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(!engine.rootWidget()->findChild<HomePage*>());

        const QString wrong = wrongPoints(frame, dark);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(ActiveTheme::instance().isDark(), dark);

        window.reset();
        ActiveTheme::instance().setAppearance(&SystemAppearance::instance());
    }

    // System mode, the desktop's portal still silent when the window shows: the first frame is
    // the scheme seen at the last start; the portal's late answer turns the window to the
    // desktop's scheme now and is kept for the next start.
    void aSlowDesktopStartsFromTheSchemeSeenLast_data() {
        QTest::addColumn<QString>("lastSeen");
        QTest::addColumn<uint>("desktop");  // the portal's answer: 1 dark, 2 light
        QTest::addRow("dark seen, light now") << QStringLiteral("dark") << 2u;
        QTest::addRow("light seen, dark now") << QStringLiteral("light") << 1u;
        QTest::addRow("dark seen, dark now") << QStringLiteral("dark") << 1u;
    }
    void aSlowDesktopStartsFromTheSchemeSeenLast() {
        QFETCH(QString, lastSeen);
        QFETCH(uint, desktop);
        if (!m_busError.isEmpty()) {
            QSKIP(qPrintable(m_busError));
        }
        TestEnvironment env;
        env.preferences().setValue(QStringLiteral("hasSeenOnboarding"), true);
        env.preferences().setValue(QStringLiteral("language_code"), QStringLiteral("en"));
        env.preferences().setValue(QStringLiteral("theme_mode"), QStringLiteral("system"));
        env.preferences().setValue(QStringLiteral("desktop_color_scheme"), lastSeen);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        FakeDesktopPortal portal(m_bus.connect(QStringLiteral("portal ") + tag), false, true);
        portal.m_scheme = desktop;
        QVERIFY(portal.start());
        // The desktop's appearance as the application makes it, on this test's bus.
        const std::shared_ptr<PortalAppearance> appearance =
            PortalAppearance::forDesktop(m_bus.connect(QStringLiteral("app ") + tag));
        ActiveTheme::instance().setAppearance(appearance.get());

        NotificationService::setInstance(
            std::make_shared<NotificationService>(std::make_shared<FakeLocalNotifications>()));
        auto engine = std::make_unique<AppEngine>();
        auto window = std::make_unique<MainHostWindow>(engine.get());
        const auto cleanUp = qScopeGuard([&] {
            window.reset();
            engine.reset();
            DatabaseHelper::instance().closeBlocking();
            NotificationService::setInstance(nullptr);
            ActiveTheme::instance().setAppearance(&SystemAppearance::instance());
        });
        window->setMinimumSize(0, 0);
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window->resize(640, 480);
        window->show();
        const QImage frame = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const bool wasDark = lastSeen == QStringLiteral("dark");
        const QString wrong = wrongPoints(frame, wasDark);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QCOMPARE(ActiveTheme::instance().isDark(), wasDark);

        // App starts while the portal is still silent: the scheme stays.
        QTRY_VERIFY_WITH_TIMEOUT(engine->rootWidget()->findChild<HomePage*>(), 15000);
        QTRY_COMPARE(portal.heldReads(), 1);
        QCOMPARE(ActiveTheme::instance().isDark(), wasDark);

        portal.answerHeld();
        const bool nowDark = desktop == 1;
        QTRY_VERIFY(appearance->hasAnswered());
        QTRY_COMPARE(ActiveTheme::instance().theme().surfacesOrLight(),
                     nowDark ? AppSurfaces::dark() : AppSurfaces::light());
        QCOMPARE(env.preferences().getString(QStringLiteral("desktop_color_scheme")).value_or(QString()),
                 nowDark ? QStringLiteral("dark") : QStringLiteral("light"));
    }
};

QTEST_MAIN(MainHostWindowFirstFrameTest)
#include "tst_main_host_window_first_frame.moc"
