/*
 * Tests that PortalAppearance follows the colour scheme a desktop portal reports over a private
 * D-Bus, using a fake portal that answers through either ReadOne or the legacy Read and can hold
 * its answers until told to send them. Each test connects the fake portal and the client under
 * names built from the data tag or the test, so no two connections share a name on the bus. The
 * scheme remembered between starts sits in the environment's preference store under
 * "desktop_color_scheme" and is read back through kept(). Every test is skipped when the private
 * bus cannot start.
 */
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include "platform/appearance/portal_appearance.h"
#include "platform/preferences/memory_preference_store.h"
#include "support/fake_desktop_portal.h"
#include "support/private_bus.h"
#include "support/test_environment.h"
#include "support/ui_test_kit.h"

namespace {
// The scheme kept for the next start ("" when none is).
QString kept(const TestEnvironment& env) {
    // A missing key comes back as an empty QString, which no row expects after an answer.
    return env.preferences().getString(QStringLiteral("desktop_color_scheme")).value_or(QString());
}
}  // namespace

class AppearanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        QString error;
        // The bus's error text becomes the skip message for the whole test case.
        if (!m_bus.start(&error)) {
            QSKIP(qPrintable(error));
        }
    }

    void followsThePortal_data() {
        QTest::addColumn<bool>("legacy");
        QTest::newRow("ReadOne") << false;
        QTest::newRow("Read") << true;
    }
    void followsThePortal() {
        QFETCH(bool, legacy);
        // The data tag keeps the portal and client names of the two rows apart on the one bus.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        FakeDesktopPortal portal(m_bus.connect(QStringLiteral("portal-") + tag), legacy);
        QVERIFY(portal.start());
        PortalAppearance appearance(m_bus.connect(QStringLiteral("client-") + tag));
        QSignalSpy changed(&appearance, &SystemAppearance::changed);
        QCOMPARE(appearance.preference(), ColorSchemePreference::NoPreference);
        appearance.start();
        // The first read is asynchronous: nothing is known before it answers.
        QCOMPARE(appearance.preference(), ColorSchemePreference::NoPreference);
        // The fake's own scheme answers Dark in both rows; QTRY_COMPARE spins the event loop until
        // the reply has been handled.
        QTRY_COMPARE(appearance.preference(), ColorSchemePreference::Dark);
        QVERIFY(appearance.prefersDark());
        // Scheme numbers follow the portal's encoding listed on the data columns below: 2 is
        // light, 0 is no preference.
        portal.change(2);
        QTRY_COMPARE(appearance.preference(), ColorSchemePreference::Light);
        portal.change(0);
        QTRY_COMPARE(appearance.preference(), ColorSchemePreference::NoPreference);
        // Three signals, for Dark, Light and NoPreference; the starting NoPreference is never
        // signalled.
        QCOMPARE(changed.count(), 3);
    }

    // A desktop whose portal answers late: until it does, the scheme is the one seen at the last
    // start; its answer then holds (told once, when it differs) and is kept for the next start.
    void startsFromTheSchemeLastSeen_data() {
        QTest::addColumn<QString>("lastSeen");  // empty: nothing kept yet
        QTest::addColumn<uint>("desktop");      // what the portal answers: 0 none, 1 dark, 2 light
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("keptAfter");
        // The enum is stored as int because the data columns hold plain ints.
        const auto none = int(ColorSchemePreference::NoPreference);
        const auto dark = int(ColorSchemePreference::Dark);
        const auto light = int(ColorSchemePreference::Light);
        QTest::addRow("dark seen, now light") << "dark" << 2u << dark << light << "light";
        QTest::addRow("dark seen, still dark") << "dark" << 1u << dark << dark << "dark";
        QTest::addRow("light seen, now dark") << "light" << 1u << light << dark << "dark";
        QTest::addRow("dark seen, now no preference") << "dark" << 0u << dark << none << "none";
        QTest::addRow("nothing seen yet") << "" << 1u << none << dark << "dark";
        // Only the exact lowercase words are recognised, so "Dark" starts as no preference, like
        // an empty store.
        QTest::addRow("an unknown word kept") << "Dark" << 2u << none << light << "light";
    }
    void startsFromTheSchemeLastSeen() {
        QFETCH(QString, lastSeen);
        QFETCH(uint, desktop);
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(QString, keptAfter);
        TestEnvironment env;
        if (!lastSeen.isEmpty()) {
            env.preferences().setValue(QStringLiteral("desktop_color_scheme"), lastSeen);
        }
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // The third argument makes this fake hold each read until answerHeld() is called.
        FakeDesktopPortal portal(m_bus.connect(QStringLiteral("slow-portal-") + tag), false, true);
        portal.m_scheme = desktop;
        QVERIFY(portal.start());
        PortalAppearance appearance(m_bus.connect(QStringLiteral("slow-client-") + tag));
        QSignalSpy changed(&appearance, &SystemAppearance::changed);
        // Called before start(), this loads the kept word as the starting preference.
        appearance.rememberLastSeen();
        appearance.start();
        QCOMPARE(int(appearance.preference()), before);
        // Waiting until the portal has a read in hand proves the request was sent while the kept
        // scheme still holds.
        QTRY_COMPARE(portal.heldReads(), 1);
        QCOMPARE(int(appearance.preference()), before);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!appearance.hasAnswered());

        portal.answerHeld();
        QTRY_VERIFY(appearance.hasAnswered());
        QCOMPARE(kept(env), keptAfter);
        QCOMPARE(int(appearance.preference()), after);
        // The change signal fires only when the portal's answer differs from the kept scheme, for
        // example none in the "nothing seen yet" row becoming dark.
        QCOMPARE(changed.count(), before == after ? 0 : 1);

        // A later change on the desktop is kept as well.
        portal.change(desktop == 2 ? 1 : 2);
        QTRY_COMPARE(kept(env), desktop == 2 ? QStringLiteral("dark") : QStringLiteral("light"));
    }

    // Without the memory asked for, nothing is read or kept.
    void keepsNothingUnasked() {
        TestEnvironment env;
        env.preferences().setValue(QStringLiteral("desktop_color_scheme"), QStringLiteral("dark"));
        FakeDesktopPortal portal(m_bus.connect(QStringLiteral("portal-unasked")), false);
        portal.m_scheme = 2;
        QVERIFY(portal.start());
        PortalAppearance appearance(m_bus.connect(QStringLiteral("client-unasked")));
        // No rememberLastSeen(): the stored "dark" is ignored at start, and the Light answer is
        // not written back.
        appearance.start();
        QCOMPARE(appearance.preference(), ColorSchemePreference::NoPreference);
        QTRY_COMPARE(appearance.preference(), ColorSchemePreference::Light);
        QCOMPARE(kept(env), QStringLiteral("dark"));
    }

    // A desktop without a portal refuses the read: no preference, whatever was seen before.
    void aRefusedReadMeansNoPreference() {
        TestEnvironment env;
        env.preferences().setValue(QStringLiteral("desktop_color_scheme"), QStringLiteral("dark"));
        // No fake portal is alive on the bus here, so the read gets an error reply.
        PortalAppearance appearance(m_bus.connect(QStringLiteral("lonely-remembering")));
        appearance.rememberLastSeen();
        QCOMPARE(appearance.preference(), ColorSchemePreference::Dark);
        appearance.start();
        QTRY_COMPARE(appearance.preference(), ColorSchemePreference::NoPreference);
        // The refusal is itself kept, as the word "none".
        QCOMPARE(kept(env), QStringLiteral("none"));
    }

    void withoutAPortalThereIsNoPreference() {
        PortalAppearance appearance(m_bus.connect(QStringLiteral("lonely")));
        bool done = false;
        // The coroutine lambda runs straight away; its reference parameters stay valid because the
        // test waits on done before returning.
        [](PortalAppearance& a, bool& d) -> QCoro::Task<> {
            co_await a.refresh();
            d = true;
        }(appearance, done);
        QTRY_VERIFY(done);
        QCOMPARE(appearance.preference(), ColorSchemePreference::NoPreference);
    }

private:
    PrivateBus m_bus;
};

QTEST_MAIN(AppearanceTest)
#include "tst_appearance.moc"
