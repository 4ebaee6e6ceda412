#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QList>
#include <QObject>

// The settings interface of a desktop portal on a test's private bus, as recent portals offer
// it (ReadOne) or as older ones do (Read only, with the value wrapped twice). A slow one holds
// its answers until answerHeld(), as a desktop that is still starting does.
class FakeDesktopPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    FakeDesktopPortal(QDBusConnection connection, bool legacy, bool slow = false);
    ~FakeDesktopPortal() override;

    bool start();
    // Sets the scheme (0 none, 1 dark, 2 light) and tells the clients with SettingChanged.
    void change(uint scheme);
    // Answers every held read with the scheme as it is now.
    void answerHeld();
    int heldReads() const { return int(m_held.size()); }

    uint m_scheme = 1;

public Q_SLOTS:
    QDBusVariant ReadOne(const QString& group, const QString& key, const QDBusMessage& message);
    QDBusVariant Read(const QString& group, const QString& key, const QDBusMessage& message);

private:
    QDBusVariant lookup(const QString& group, const QString& key, const QDBusMessage& message);
    bool hold(const QDBusMessage& message, bool legacy);

    QDBusConnection m_connection;
    bool m_legacy;
    bool m_slow;
    struct Held {
        QDBusMessage message;
        bool legacy;
    };
    QList<Held> m_held;
};
