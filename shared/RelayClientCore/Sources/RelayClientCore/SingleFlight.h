#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QPromise>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

// At most one operation in flight per key: callers that come while one is in
// flight wait for it and get its outcome (its value or its exception). The
// operation runs detached from the caller that started it (cancelling that
// caller does not end it); the key is forgotten as soon as it ends. One
// instance per kind of operation, for the process's life.
template <typename T>
class SingleFlight {
public:
    QCoro::Task<T> run(const QString &key, std::function<QCoro::Task<T>()> operation)
    {
        QFuture<T> future;
        bool start = false;
        auto promise = std::make_shared<QPromise<T>>();
        {
            QMutexLocker lock(&m_mutex);
            const auto it = m_pending.find(key);
            if (it != m_pending.end()) {
                future = it->future;
                it->participants++;
            } else {
                promise->start();
                future = promise->future();
                m_pending.insert(key, Flight{future, 1, ++m_serial});
                start = true;
            }
        }
        if (start) {
            // Eager: it runs on its own, whatever happens to this caller.
            [[maybe_unused]] QCoro::Task<> flight = fly(key, m_serial, std::move(operation), promise);
        }
        co_return co_await future;
    }

    // Callers that come from now on start a flight of their own, as what is
    // in flight for `key` may answer from before a change (its callers still
    // get its outcome).
    void forget(const QString &key)
    {
        QMutexLocker lock(&m_mutex);
        m_pending.remove(key);
    }

    // Flights in progress, and the callers sharing the one for `key`.
    int inFlight() const
    {
        QMutexLocker lock(&m_mutex);
        return int(m_pending.size());
    }
    int participants(const QString &key) const
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_pending.constFind(key);
        return it == m_pending.constEnd() ? 0 : it->participants;
    }

private:
    struct Flight {
        QFuture<T> future;
        int participants = 0;
        quint64 serial = 0;
    };

    QCoro::Task<> fly(QString key, quint64 serial, std::function<QCoro::Task<T>()> operation,
                      std::shared_ptr<QPromise<T>> promise)
    {
        std::exception_ptr failure;
        std::optional<T> result;
        try {
            QCoro::Task<T> running = operation();
            result = co_await running;
        } catch (...) {
            failure = std::current_exception();
        }
        {
            QMutexLocker lock(&m_mutex);
            // A flight started after this one was forgotten stays.
            if (const auto it = m_pending.constFind(key); it != m_pending.constEnd() && it->serial == serial)
                m_pending.remove(key);
        }
        if (failure)
            promise->setException(failure);
        else
            promise->addResult(std::move(*result));
        promise->finish();
    }

    mutable QMutex m_mutex;
    QHash<QString, Flight> m_pending;
    quint64 m_serial = 0;
};
