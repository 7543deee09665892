#include "RelayHealthProbe.h"

#include <RelayClientCore/ReplyBodyCap.h>
#include <WireCore/ThreadHandOff.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <QCoro/QCoroFuture>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The probes' thread and network manager, made on first use and kept until
// the application ends: a probe every few seconds reuses the manager's
// connections and its thread instead of starting both afresh each time.
struct ProbeSession {
    QThread *thread = nullptr;
    QNetworkAccessManager *manager = nullptr;
};

QMutex g_probeSessionLock;
ProbeSession g_probeSession;

void endProbeSession()
{
    QMutexLocker locker(&g_probeSessionLock);
    if (!g_probeSession.thread)
        return;
    QNetworkAccessManager *manager = g_probeSession.manager;
    ThreadHandOff::runAndWait(manager, [manager] { delete manager; });
    g_probeSession.thread->quit();
    if (g_probeSession.thread->wait())
        ThreadHandOff::joined(g_probeSession.thread);
    delete g_probeSession.thread;
    g_probeSession = {};
}

QNetworkAccessManager *probeManager()
{
    QMutexLocker locker(&g_probeSessionLock);
    if (!g_probeSession.thread) {
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("relay-health-probe"));
        auto *manager = new QNetworkAccessManager;
        manager->moveToThread(thread);
        ThreadHandOff::watchEnd(thread);
        thread->start();
        g_probeSession = {thread, manager};
        qAddPostRoutine(endProbeSession);
    }
    return g_probeSession.manager;
}

// Sends one probe on `manager`'s thread and calls `done` there when it ends.
void sendProbe(QNetworkAccessManager &manager, const QUrl &url, std::chrono::milliseconds timeout,
               RelayHealthProbe::Cache cache, std::function<void(RelayHealthProbe::Result)> done)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(int(timeout.count()));
    if (cache == RelayHealthProbe::Cache::Bypass) {
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    }
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QNetworkReply *reply = manager.get(request);
    // The body is not read; a huge one is not kept either.
    ReplyBodyCap::watch(reply, ReplyBodyCap::jsonReply);
    auto finish = [reply, elapsed, done = std::move(done)] {
        RelayHealthProbe::Result result;
        result.elapsedMs = double(elapsed->nsecsElapsed()) / 1e6;
        if (!reply->isFinished()) {
            reply->abort();
        } else {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (status.isValid())
                result.status = status.toInt();
        }
        reply->deleteLater();
        done(result);
    };
    // The transfer time-out ends the reply; the guard bounds the wait should it not.
    auto *guard = new QTimer(reply);
    guard->setSingleShot(true);
    QObject::connect(guard, &QTimer::timeout, reply, [reply] { reply->abort(); });
    guard->start(timeout + 500ms);
    // Qt's network thread may free this connection, its captures with it.
    QObject::connect(reply, &QNetworkReply::finished, reply, ThreadHandOff::slot(std::move(finish)),
                     Qt::SingleShotConnection);
}

} // namespace

QCoro::Task<RelayHealthProbe::Result> RelayHealthProbe::get(QUrl url, std::chrono::milliseconds timeout, Cache cache)
{
    // The result travels beside the future: released on the probes' thread
    // before the future finishes, acquired here before it is read.
    auto result = std::make_shared<Result>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    QNetworkAccessManager *manager = probeManager();
    ThreadHandOff::post(manager, [manager, url, timeout, cache, promise, result] {
        sendProbe(*manager, url, timeout, cache, [promise, result](Result done) {
            *result = done;
            ThreadHandOff::release(result.get());
            promise->finish();
        });
    });
    co_await future;
    ThreadHandOff::acquire(result.get());
    co_return *result;
}
