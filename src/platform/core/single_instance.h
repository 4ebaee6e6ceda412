#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

#include "platform/core/data_folder_lock.h"

class QLocalServer;

// One running application per data folder: two processes on one folder would share the
// history database and each other's download files. The first launch locks the folder
// (before anything reads or writes there) and listens on a local socket named after the same
// folder. A later launch finds the lock taken and asks the holder over that socket to bring
// its window forward; the holder does so only for a launch of its own session (the same
// runtime folder), since its window is not where a launch from another session (su, a cron
// job, a terminal outside the desktop) looks for it. A lock left by a process that died is
// free again, whoever held it.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // What a later launch's request came to.
    enum class Handover {
        raised,        // the holder brought its window forward
        otherSession,  // the holder runs in another session and left its window where it is
        noAnswer,      // nothing answered on the holder's socket (another machine, hung)
    };

    // `folder`: the data folder to own; empty: the database folder.
    explicit SingleInstance(QString folder = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens. False when another instance holds it, or when the lock
    // cannot be taken at all (then lockError() says why).
    bool tryBecomePrimary();
    // The two halves of tryBecomePrimary(): the lock alone needs no application object, so a
    // launch can find the folder taken before it opens the display; listening needs the
    // event loop's application object.
    bool takeLock();
    void listen();
    // Stops listening (the lock stays); before the application object goes.
    void stopListening();
    bool isPrimary() const { return m_lock && m_lock->isLocked(); }
    // From a later launch: asks the holder to come to the front.
    QCoro::Task<Handover> activatePrimary(
        std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

    QString dataFolder() const { return m_folder; }
    QString lockPath() const;
    QString serverName() const { return m_serverName; }
    // Empty unless the folder could not be locked (neither taken nor found held).
    QString lockError() const { return m_lockError; }
    // The holder's process id as its lock file names it; 0 when unknown.
    qint64 holderPid() const;

    // The session a launch belongs to: its runtime folder, empty without one.
    static QString currentSession();

Q_SIGNALS:
    // In the primary: a later launch of the same session asked for the window.
    void activationRequested();

private:
    void onNewConnection();

    QString m_folder;
    QString m_serverName;
    QString m_session;
    QString m_lockError;
    std::unique_ptr<DataFolderLock> m_lock;
    QLocalServer* m_server = nullptr;
};
