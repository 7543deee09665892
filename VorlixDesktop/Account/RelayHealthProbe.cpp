#include "RelayHealthProbe.h"

#include <RelayClientCore/ReplyBodyCap.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <memory>

using namespace std::chrono_literals;

QCoro::Task<RelayHealthProbe::Result> RelayHealthProbe::get(QUrl url, std::chrono::milliseconds timeout, Cache cache)
{
    co_return co_await QtConcurrent::run([url, timeout, cache] { return getBlocking(url, timeout, cache); });
}

RelayHealthProbe::Result RelayHealthProbe::getBlocking(const QUrl &url, std::chrono::milliseconds timeout, Cache cache)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(int(timeout.count()));
    if (cache == Cache::Bypass) {
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    }
    Result result;
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    // The body is not read; a huge one is not kept either.
    ReplyBodyCap::watch(reply.get(), ReplyBodyCap::jsonReply);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, [&] {
        result.elapsedMs = double(elapsed.nsecsElapsed()) / 1e6;
        loop.quit();
    });
    // The transfer time-out ends the reply; this bounds the wait should it not.
    QTimer::singleShot(timeout + 500ms, &loop, &QEventLoop::quit);
    loop.exec();
    if (!reply->isFinished()) {
        reply->abort();
        result.elapsedMs = double(elapsed.nsecsElapsed()) / 1e6;
        return result;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        result.status = status.toInt();
    return result;
}
