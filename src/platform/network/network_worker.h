#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>

#include "platform/network/http_error.h"
#include "platform/network/http_request.h"
#include "platform/network/http_transport.h"

class QObject;
class QThread;

// The network thread that file downloads run on: each reads its socket there and writes
// the file there (HttpFileTransfer).
// Progress and the result come back to the thread that awaits the download (the UI
// thread), queued and in order, so a busy UI thread never slows a transfer down. Made on
// first use; stopped when the application object goes away.
class NetworkWorker {
public:
    static NetworkWorker& instance();

    // `request` is complete (options applied, interceptors run).
    QCoro::Task<HttpResult> download(HttpRequest request, QString savePath, HttpProgress onProgress);

private:
    NetworkWorker();
    ~NetworkWorker();
    static void shutdown();

    QThread* m_thread = nullptr;
    QObject* m_context = nullptr;     // lives on the network thread
    QObject* m_dispatcher = nullptr;  // lives on the awaiting thread
};
