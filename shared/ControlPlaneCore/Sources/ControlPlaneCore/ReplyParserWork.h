#pragma once

#include "UnaryExchange.h"

#include <QFuture>
#include <QPromise>

#include <memory>
#include <utility>

// Runs `work` on the reply parsers (UnaryExchange::replyParsers) and hands
// its result back as a pointer, so that what it made (a parsed document, a
// decoded record) is never copied on its way to the thread that awaits it.
template <typename T, typename Work>
QFuture<std::shared_ptr<T>> onReplyParsers(Work work)
{
    auto promise = std::make_shared<QPromise<std::shared_ptr<T>>>();
    QFuture<std::shared_ptr<T>> future = promise->future();
    promise->start();
    UnaryExchange::replyParsers().start([promise, work = std::move(work)]() mutable {
        promise->addResult(std::make_shared<T>(work()));
        promise->finish();
    });
    return future;
}
