// The window's first frame is the chosen theme's: the host reads the saved theme (and the
// desktop's appearance for the System mode) before it is shown, so the frame drawn on show,
// before App's start-up has built anything, is already the theme's page background.
#include <QApplication>
#include <QTest>

#include "app_engine.h"
#include "features/home/presentation/pages/home_page.h"
#include "infrastructure/shared/theme/active_theme.h"
#include "infrastructure/shared/theme/app_surfaces.h"
#include "main_host_window.h"
#include "platform/appearance/system_appearance.h"
#include "platform/logging/logger.h"
#include "platform/preferences/memory_preference_store.h"
#include "support/test_environment.h"
#include "support/view_harness.h"

class MainHostWindowFirstFrameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        Logger::setConsoleEnabled(false);
        prepareViewTests();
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

        const QRgb expected = (dark ? AppSurfaces::dark() : AppSurfaces::light()).background.rgb();
        int wrong = 0;
        QString first;
        for (int y = 0; y < frame.height(); y += 3) {
            for (int x = 0; x < frame.width(); x += 3) {
                const QRgb seen = frame.pixel(x, y) | 0xFF000000;
                if (seen != (expected | 0xFF000000) && wrong++ == 0) {
                    first = QStringLiteral("%1 at (%2, %3)").arg(QColor(seen).name()).arg(x).arg(y);
                }
            }
        }
        QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 points differ from %2, first %3")
                                            .arg(wrong)
                                            .arg(QColor(expected).name(), first)));
        QCOMPARE(ActiveTheme::instance().isDark(), dark);

        window.reset();
        ActiveTheme::instance().setAppearance(&SystemAppearance::instance());
    }
};

QTEST_MAIN(MainHostWindowFirstFrameTest)
#include "tst_main_host_window_first_frame.moc"
