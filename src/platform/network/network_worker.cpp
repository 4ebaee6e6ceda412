/*
 * Runs file downloads on one dedicated thread and hands their progress and results back to the
 * thread that awaits them. download() makes a shared Transfer and queues the creation of an
 * HttpFileTransfer onto m_context, which lives on the network thread. The transfer's callbacks
 * then post back through m_dispatcher, which lives on the thread that first called instance(). The
 * awaiting coroutine resumes once the completion is completed there. The worker is made on the
 * first instance() call and deleted by a Qt post routine.
 */
#include "platform/network/network_worker.h"

#include <QCoreApplication>
#include <QThread>

#include "platform/core/app_exception.h"
#include "platform/logging/logger.h"
#include "platform/network/http_exchange.h"
#include "platform/network/http_file_transfer.h"

namespace {
NetworkWorker* s_instance = nullptr;

// Shared by the awaiting coroutine and the queued lambdas on both threads; the shared_ptr keeps
// the completion and the handler alive until the last queued call has run.
struct Transfer {
    HttpCompletion completion;
    HttpProgress onProgress;
};
}  // namespace

NetworkWorker& NetworkWorker::instance() {
    if (!s_instance) {
        s_instance = new NetworkWorker();
        // Runs shutdown() when the QCoreApplication is destroyed, so the thread is stopped while
        // Qt is still up.
        qAddPostRoutine(&NetworkWorker::shutdown);
    }
    return *s_instance;
}

void NetworkWorker::shutdown() {
    delete s_instance;
    s_instance = nullptr;
}

NetworkWorker::NetworkWorker() {
    // Made on the calling thread, so functors queued to it run on that thread's event loop.
    m_dispatcher = new QObject();
    m_thread = new QThread();
    m_thread->setObjectName(QStringLiteral("network"));
    m_context = new QObject();
    m_context->moveToThread(m_thread);
    // Runs on the network thread as its loop ends: the transfers still running go.
    QObject::connect(
        m_thread, &QThread::finished, m_context,
        [this] {
            delete m_context;
            m_context = nullptr;
        },
        Qt::DirectConnection);
    m_thread->start();
}

NetworkWorker::~NetworkWorker() {
    // quit() followed by wait() ensures the finished handler has deleted m_context before the
    // QThread object itself is deleted.
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    delete m_dispatcher;
}

QCoro::Task<HttpResult> NetworkWorker::download(HttpRequest request, QString savePath,
                                                HttpProgress onProgress) {
    auto transfer = std::make_shared<Transfer>();
    transfer->onProgress = std::move(onProgress);
    QObject* dispatcher = m_dispatcher;
    QMetaObject::invokeMethod(
        m_context,
        [this, transfer, dispatcher, request = std::move(request), savePath = std::move(savePath)]() mutable {
            HttpFileTransfer::Callbacks callbacks;
            // Called on the network thread; each report is queued to the dispatcher, so the
            // handler runs on the awaiting thread in report order.
            callbacks.progress = [transfer, dispatcher](qint64 received, qint64 total) {
                QMetaObject::invokeMethod(
                    dispatcher,
                    [transfer, received, total] {
                        if (!transfer->onProgress) {
                            return;
                        }
                        // A throwing handler is logged and swallowed, so its exception never
                        // reaches the event loop.
                        try {
                            transfer->onProgress(received, total);
                        } catch (...) {
                            Logger::error(QStringLiteral("⚠️ [HttpClient] Progress handler failed: ") +
                                          describeCurrentException());
                        }
                    },
                    Qt::QueuedConnection);
            };
            // The result is moved into the queued call, which completes the awaitable on the
            // dispatcher's thread.
            callbacks.done = [transfer, dispatcher](HttpResult result) {
                QMetaObject::invokeMethod(
                    dispatcher,
                    [transfer, result = std::move(result)]() mutable {
                        transfer->completion.complete(std::move(result));
                    },
                    Qt::QueuedConnection);
            };
            // Parented to m_context, so a transfer still running when the thread's loop ends is
            // deleted with it.
            auto* fileTransfer = new HttpFileTransfer(std::move(request), std::move(savePath),
                                                      std::move(callbacks), m_context);
            fileTransfer->start();
        },
        Qt::QueuedConnection);
    // Suspends until done() has been delivered through the dispatcher.
    co_return co_await transfer->completion;
}
