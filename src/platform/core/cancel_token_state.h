/*
 * State that CancelToken copies share: the atomic flag, the mutex-guarded reason and the cancel
 * signal.
 */
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <mutex>

#include "platform/core/cancel_token.h"

class CancelToken::State : public QObject {
    Q_OBJECT
public:
    std::atomic_bool cancelled{false};
    mutable std::mutex mutex;
    QString reason;

Q_SIGNALS:
    void triggered();
};
