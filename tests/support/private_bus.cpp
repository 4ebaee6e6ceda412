/*
 * Runs a dbus-daemon of its own from a configuration written into the temporary folder, reads the
 * address it prints, and hands out named connections to that address. start() must succeed before
 * connect() is useful, because connect() uses the address start() stored. Each name given to
 * connect() is remembered so that the destructor can drop those connections before it stops the
 * daemon.
 */
#include "support/private_bus.h"

#include <sys/prctl.h>

#include <QFile>
#include <QStandardPaths>
#include <csignal>

PrivateBus::~PrivateBus() {
    // Qt keeps a named connection registered until it is disconnected by that name, and
    // connectToBus() with a known name returns the old connection. Dropping them here lets a later
    // test reuse the same names against a new bus.
    for (const QString& name : m_connections) {
        QDBusConnection::disconnectFromBus(name);
    }
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }
}

bool PrivateBus::start(QString* error) {
    // Every failure path goes through this. It writes the reason only when the caller passed
    // somewhere to put it.
    auto fail = [error](const QString& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
        return fail(QStringLiteral("dbus-daemon is not installed"));
    }
    if (!m_dir.isValid()) {
        return fail(QStringLiteral("no temporary folder"));
    }
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        return fail(QStringLiteral("cannot write the bus configuration"));
    }
    // The policy lets any client own any name, send anywhere and eavesdrop. listen with unix:dir
    // makes the daemon create its socket inside the temporary folder.
    file.write(
        QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
                       "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
            .arg(m_dir.path())
            .toUtf8());
    file.close();
    // The daemon ends with the test process, even when the test crashes.
    m_daemon.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // --nofork keeps the daemon as this QProcess's own child, so terminate() and the death signal
    // reach it. --print-address makes it write its address as one line on stdout.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address")});
    if (!m_daemon.waitForStarted()) {
        return fail(QStringLiteral("dbus-daemon did not start"));
    }
    // Waits up to ten seconds at a time for a whole line. A wait that times out with no new data
    // ends start() with false, and the daemon is left running until the destructor stops it.
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(10000)) {
            return fail(QStringLiteral("dbus-daemon printed no address"));
        }
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return true;
}

QDBusConnection PrivateBus::connect(const QString& name) {
    m_connections.append(name);
    return QDBusConnection::connectToBus(m_address, name);
}
