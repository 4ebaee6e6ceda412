#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

// A private D-Bus session bus for one test: a dbus-daemon of its own (no activatable
// services, so nothing real answers) that ends with the test process.
class PrivateBus {
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // False (with a reason) when dbus-daemon is missing or did not start.
    bool start(QString* error = nullptr);
    QString address() const { return m_address; }
    // A new connection to the bus under `name` (closed when the bus goes).
    QDBusConnection connect(const QString& name);

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};
