#include "EnrollmentFlights.h"

#include <QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QPromise>

#include <memory>

namespace {
struct Flight {
    QFuture<EnrollmentWireResult> future;
    int participants = 0;
};

QMutex g_mutex;
QHash<QString, Flight> g_pending;

QCoro::Task<> fly(QString key, std::function<QCoro::Task<EnrollmentWireResult>()> operation,
                  std::shared_ptr<QPromise<EnrollmentWireResult>> promise)
{
    std::exception_ptr failure;
    std::optional<EnrollmentWireResult> result;
    try {
        QCoro::Task<EnrollmentWireResult> running = operation();
        result = co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    {
        QMutexLocker lock(&g_mutex);
        g_pending.remove(key);
    }
    if (failure)
        promise->setException(failure);
    else
        promise->addResult(*result);
    promise->finish();
}
} // namespace

namespace EnrollmentFlights {

QCoro::Task<EnrollmentWireResult> run(const QString &key,
                                      std::function<QCoro::Task<EnrollmentWireResult>()> operation)
{
    QFuture<EnrollmentWireResult> future;
    bool start = false;
    auto promise = std::make_shared<QPromise<EnrollmentWireResult>>();
    {
        QMutexLocker lock(&g_mutex);
        const auto it = g_pending.find(key);
        if (it != g_pending.end()) {
            future = it->future;
            it->participants++;
        } else {
            promise->start();
            future = promise->future();
            g_pending.insert(key, Flight{future, 1});
            start = true;
        }
    }
    if (start) {
        // Eager: it runs on its own, whatever happens to this caller.
        [[maybe_unused]] QCoro::Task<> flight = fly(key, std::move(operation), promise);
    }
    co_return co_await future;
}

int inFlight()
{
    QMutexLocker lock(&g_mutex);
    return int(g_pending.size());
}

int participants(const QString &key)
{
    QMutexLocker lock(&g_mutex);
    const auto it = g_pending.constFind(key);
    return it == g_pending.constEnd() ? 0 : it->participants;
}

} // namespace EnrollmentFlights
