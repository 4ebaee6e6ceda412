/*
 * Tests the onboarding page that a fresh shell opens on. It checks the three fixed slides with
 * their colours and images, stepping and dragging through the pager, and finishing through Skip or
 * Get Started. Finishing must store hasSeenOnboarding once and leave only the home route. Each
 * test gets a fresh environment and shell, and the preference store's write counter and failure
 * switch show how finishing writes.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/app.h"
#include "app/navigation/navigator.h"
#include "features/home/presentation/pages/home_page.h"
#include "features/onboarding/presentation/onboarding_data.h"
#include "features/onboarding/presentation/onboarding_page.h"
#include "features/onboarding/presentation/widgets/onboarding_slide.h"
#include "features/onboarding/presentation/widgets/page_indicator.h"
#include "features/onboarding/presentation/widgets/slide_pager.h"
#include "infrastructure/shared/theme/app_palette.h"
#include "infrastructure/shared/views/neo_container.h"
#include "platform/locale/device_locale.h"
#include "platform/preferences/memory_preference_store.h"
#include "shell_test_kit.h"
#include "support/fake_remote_config_service.h"
#include "support/log_capture.h"
#include "support/test_environment.h"

using namespace ShellTestKit;

class OnboardingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        ShellTestKit::init();
        DeviceLocale::setOverride(QLocale(QStringLiteral("en_US")));
    }

    void init() {
        m_env = std::make_unique<TestEnvironment>();
        m_shell = openShell(std::make_shared<FakeRemoteConfigService>());
        m_page = qobject_cast<OnboardingPage*>(m_shell.app->navigator()->currentPage());
        QVERIFY(m_page);
    }

    void cleanup() {
        m_shell = {};
        m_env.reset();
    }

    void showsTheThreeFixedSlides() {
        const QList<OnboardingData>& slides = OnboardingData::slides();
        QCOMPARE(slides.size(), 3);
        const QStringList titles{QStringLiteral("Download Anything"), QStringLiteral("Lightning Fast"),
                                 QStringLiteral("Choose Your Quality")};
        const QList<QRgb> accents{AppPalette::indigo, AppPalette::teal, AppPalette::coral};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(slides[i].title, titles[i]);
            QCOMPARE(slides[i].color, QColor::fromRgba(accents[i]));
            QCOMPARE(slides[i].image, QStringLiteral(":/assets/icons/onboarding-%1.webp").arg(i + 1));
            // Each image path must load from resources; the path is printed on failure.
            QVERIFY2(!QImage(slides[i].image).isNull(), qPrintable(slides[i].image));
            auto* slide = qobject_cast<OnboardingSlide*>(m_page->pager()->page(i));
            QVERIFY(slide);
            QCOMPARE(slide->imageRect().height(), OnboardingSlide::kImageHeight);
        }
        QCOMPARE(m_page->currentIndex(), 0);
        QCOMPARE(m_page->actionLabel(), QStringLiteral("Next"));
        QCOMPARE(m_page->skipButton()->text(), QStringLiteral("Skip"));
    }

    void nextStepsThroughTheSlidesAndRecolours() {
        const QList<OnboardingData>& slides = OnboardingData::slides();
        for (int i = 0; i < 3; ++i) {
            // Waited for, because a click may move the pager over later events.
            QTRY_COMPARE(m_page->currentIndex(), i);
            QCOMPARE(m_page->actionButton()->color(), slides[i].color);
            QCOMPARE(m_page->indicator()->dot(i)->color(), slides[i].color);
            QCOMPARE(m_page->indicator()->dot(i)->faceRect().size(), QSizeF(PageIndicator::kActiveWidth, 12));
            // (i + 1) % 3 checks an inactive neighbour; on the last slide that is dot 0.
            QCOMPARE(m_page->indicator()->dot((i + 1) % 3)->faceRect().size(), QSizeF(12, 12));
            QCOMPARE(m_page->actionLabel(), i == 2 ? QStringLiteral("Get Started") : QStringLiteral("Next"));
            if (i < 2) {
                click(m_page->actionButton());
            }
        }
        // Reaching the last slide does not finish onboarding: the route is unchanged and nothing
        // is stored.
        QCOMPARE(m_shell.app->navigator()->currentRouteName(), AppRoutes::onboarding);
        QVERIFY(!m_env->preferences().contains(QStringLiteral("hasSeenOnboarding")));
    }

    void draggingBackTurnsTheLabelBackToNext() {
        m_page->pager()->jumpToPage(2);
        QCOMPARE(m_page->actionLabel(), QStringLiteral("Get Started"));
        SlidePager* pager = m_page->pager();
        const int y = pager->height() / 2;
        QTest::mousePress(pager, Qt::LeftButton, {}, QPoint(100, y));
        // Left-button drag to the right in 40-pixel steps, about two thirds of the width, which is
        // enough to turn back one page.
        for (int x = 120; x <= 100 + pager->width() * 2 / 3; x += 40) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, y), pager->mapToGlobal(QPointF(x, y)),
                             Qt::NoButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(pager, &move);
        }
        QTest::mouseRelease(pager, Qt::LeftButton, {}, QPoint(100 + pager->width() * 2 / 3, y));
        QTRY_COMPARE(m_page->currentIndex(), 1);
        QCOMPARE(m_page->actionLabel(), QStringLiteral("Next"));
        QCOMPARE(m_page->actionButton()->color(), QColor::fromRgba(AppPalette::teal));
        // Position 1.0 means the pager came to rest exactly on slide 1.
        QCOMPARE(pager->position(), 1.0);
    }

    void skipStoresTheFlagAndOpensHome() {
        QPointer<OnboardingPage> page = m_page;
        click(m_page->skipButton());
        QCOMPARE(m_env->preferences().getBool(QStringLiteral("hasSeenOnboarding")), std::optional(true));
        QCOMPARE(m_shell.app->navigator()->routeStack(), QStringList{AppRoutes::home});
        QVERIFY(qobject_cast<HomePage*>(m_shell.app->navigator()->currentPage()));
        // The page is deleted after events run, hence the wait.
        QTRY_VERIFY(!page);
    }

    // Click, double click, click: only one preference write and one home page may result.
    void getStartedFinishesOnceEvenOnADoubleClick() {
        m_page->pager()->jumpToPage(2);
        NeoContainer* action = m_page->actionButton();
        const QPoint at = action->rect().center();
        QTest::mouseClick(action, Qt::LeftButton, {}, at);
        QTest::mouseDClick(action, Qt::LeftButton, {}, at);
        QTest::mouseClick(action, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        QCOMPARE(m_env->preferences().writeCount(), 1);
        QCOMPARE(m_shell.app->navigator()->routeStack(), QStringList{AppRoutes::home});
        QTRY_COMPARE(m_shell.app->navigator()->findChildren<HomePage*>().size(), 1);
        QTRY_COMPARE(m_shell.app->navigator()->findChildren<OnboardingPage*>().size(), 0);
    }

    void aFailedWriteLeavesTheUserOnTheSlides() {
        LogCapture log;
        m_env->preferences().setFailWrites(true);
        click(m_page->skipButton());
        QCOMPARE(m_shell.app->navigator()->currentPage(), m_page.data());
        // The failed write is logged and the route stays on the slides; a later Skip with writes
        // working does finish.
        QVERIFY(log.contains(QStringLiteral("⚠️ [Onboarding] Failed to store hasSeenOnboarding")));
        m_env->preferences().setFailWrites(false);
        click(m_page->skipButton());
        QCOMPARE(m_shell.app->navigator()->currentRouteName(), AppRoutes::home);
    }

    void theCardKeepsItsMarginAndWidth_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QRect>("shadow");
        QTest::newRow("narrow") << QSize(400, 700) << QRect(24, 24, 352, 652);
        // The card is 572 wide and centred: (1400 - 572) / 2 = 414, with a 24-pixel top margin.
        // The narrow row keeps 24 pixels on every side: 400 - 48 = 352.
        QTest::newRow("wide") << QSize(1400, 900) << QRect(390 + 24, 24, 572, 852);
    }

    void theCardKeepsItsMarginAndWidth() {
        QFETCH(QSize, window);
        QFETCH(QRect, shadow);
        m_shell.window->resize(window);
        NeoContainer* card = m_page->card();
        QCOMPARE(card->shadowRect().translated(card->pos()).toRect(), shadow);
        // The face is the shadow rect moved 8 pixels up and to the left.
        QCOMPARE(card->faceRect().translated(card->pos()).toRect(), shadow.translated(-8, -8));
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
    Shell m_shell;
    QPointer<OnboardingPage> m_page;
};

QTEST_MAIN(OnboardingTest)
#include "tst_onboarding.moc"
