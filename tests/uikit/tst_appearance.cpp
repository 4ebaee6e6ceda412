#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include "platform/appearance/portal_appearance.h"
#include "support/private_bus.h"
#include "support/ui_test_kit.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The settings interface of a desktop portal, as recent portals offer it (ReadOne) or as
// older ones do (Read only, with the value wrapped twice).
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    FakePortal(QDBusConnection connection, bool legacy)
        : m_connection(std::move(connection)), m_legacy(legacy) {}
    ~FakePortal() override {
        m_connection.unregisterService(kService);
        m_connection.unregisterObject(kPath);
    }
    bool start() {
        return m_connection.registerObject(kPath, this, QDBusConnection::ExportAllSlots) &&
               m_connection.registerService(kService);
    }
    void change(uint scheme) {
        m_scheme = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(
            kPath, QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(m_scheme));
        m_connection.send(signal);
    }

    uint m_scheme = 1;

public Q_SLOTS:
    QDBusVariant ReadOne(const QString& group, const QString& key, const QDBusMessage& message) {
        if (m_legacy) {
            m_connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), QStringLiteral("no ReadOne")));
            return {};
        }
        return lookup(group, key, message);
    }
    QDBusVariant Read(const QString& group, const QString& key, const QDBusMessage& message) {
        const QDBusVariant inner = lookup(group, key, message);
        return QDBusVariant(QVariant::fromValue(inner));
    }

private:
    QDBusVariant lookup(const QString& group, const QString& key, const QDBusMessage& message) {
        if (group != QStringLiteral("org.freedesktop.appearance") || key != QStringLiteral("color-scheme")) {
            m_connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key")));
            return {};
        }
        return QDBusVariant(m_scheme);
    }

    QDBusConnection m_connection;
    bool m_legacy;
};
}  // namespace

class AppearanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        UiTestKit::init();
        QString error;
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
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        FakePortal portal(m_bus.connect(QStringLiteral("portal-") + tag), legacy);
        QVERIFY(portal.start());
        PortalAppearance appearance(m_bus.connect(QStringLiteral("client-") + tag));
        QSignalSpy changed(&appearance, &SystemAppearance::changed);
        QCOMPARE(appearance.preference(), ColorSchemePreference::NoPreference);
        appearance.start();
        // The first read is asynchronous: nothing is known before it answers.
        QCOMPARE(appearance.preference(), ColorSchemePreference::NoPreference);
        QTRY_COMPARE(appearance.preference(), ColorSchemePreference::Dark);
        QVERIFY(appearance.prefersDark());
        portal.change(2);
        QTRY_COMPARE(appearance.preference(), ColorSchemePreference::Light);
        portal.change(0);
        QTRY_COMPARE(appearance.preference(), ColorSchemePreference::NoPreference);
        QCOMPARE(changed.count(), 3);
    }

    void withoutAPortalThereIsNoPreference() {
        PortalAppearance appearance(m_bus.connect(QStringLiteral("lonely")));
        bool done = false;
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
