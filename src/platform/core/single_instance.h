#pragma once

#include <QCoroTask>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

class QLocalServer;

// One running application per home, as the desktop platforms run one instance of an app: the
// first launch takes a lock file in the private runtime folder and listens on a local socket
// beside it; a later launch finds the lock taken, asks the first one over the socket to bring
// its window to the front, and ends. A lock left by a process that died is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `key` names the home whose data the instances would share; empty: the database folder.
    explicit SingleInstance(QString key = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens. False when another instance holds it.
    bool tryBecomePrimary();
    bool isPrimary() const { return m_server != nullptr; }
    // From a later launch: asks the primary to come to the front. True when it answered.
    QCoro::Task<bool> activatePrimary(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

    QString lockPath() const { return m_base + QStringLiteral(".lock"); }
    QString serverName() const { return m_base + QStringLiteral(".socket"); }

Q_SIGNALS:
    // In the primary: a later launch asked for the window.
    void activationRequested();

private:
    void onNewConnection();

    QString m_base;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
