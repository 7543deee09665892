#pragma once

#include "CancellationToken.h"
#include "OperationCancelled.h"

#include <QCoro/QCoroTask>

#include <WireCore/ThreadHandOff.h>

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The producer side of an event stream: an unbounded buffer of events that
// ends once, normally or with an error. When the consumer stops first (cancels
// or drops its EventStream), the termination handler runs once.
template <typename T>
class EventChannel {
public:
    // Runs when the consumer stops before the stream ended by itself.
    void setOnConsumerStop(std::function<void()> handler)
    {
        std::lock_guard guard(m_lock);
        m_onConsumerStop = std::move(handler);
    }

    void push(T event)
    {
        std::coroutine_handle<> waiter;
        QPointer<QObject> context;
        {
            std::lock_guard guard(m_lock);
            if (m_ended)
                return;
            m_items.push_back(std::move(event));
            takeWaiter(waiter, context);
        }
        wake(waiter, context);
    }

    // Ends the stream; nullptr is a normal end. Only the first end counts.
    void finish(std::exception_ptr error = nullptr)
    {
        std::coroutine_handle<> waiter;
        QPointer<QObject> context;
        {
            std::lock_guard guard(m_lock);
            if (m_ended)
                return;
            m_ended = true;
            m_error = error;
            m_onConsumerStop = nullptr;
            takeWaiter(waiter, context);
        }
        wake(waiter, context);
    }

    bool isEnded() const
    {
        std::lock_guard guard(m_lock);
        return m_ended;
    }

    bool stoppedByConsumer() const
    {
        std::lock_guard guard(m_lock);
        return m_consumerStopped;
    }

    // Consumer side.
    void stopByConsumer()
    {
        std::function<void()> handler;
        std::coroutine_handle<> waiter;
        QPointer<QObject> context;
        {
            std::lock_guard guard(m_lock);
            if (m_ended)
                return;
            m_ended = true;
            m_consumerStopped = true;
            m_items.clear();
            handler = std::move(m_onConsumerStop);
            m_onConsumerStop = nullptr;
            takeWaiter(waiter, context);
        }
        if (handler)
            handler();
        wake(waiter, context);
    }

    // Next buffered event, or the end: {ready, event}. ready false means wait.
    bool tryTake(std::optional<T> &event, std::exception_ptr &error, bool &cancelled)
    {
        std::lock_guard guard(m_lock);
        if (!m_items.empty()) {
            event = std::move(m_items.front());
            m_items.pop_front();
            return true;
        }
        if (m_ended) {
            error = m_error;
            cancelled = m_consumerStopped;
            return true;
        }
        return false;
    }

    // Registers the waiting consumer; false when something is ready already.
    bool wait(std::coroutine_handle<> handle, QObject *context)
    {
        std::lock_guard guard(m_lock);
        if (!m_items.empty() || m_ended)
            return false;
        m_waiter = handle;
        m_waiterContext = context;
        return true;
    }

private:
    void takeWaiter(std::coroutine_handle<> &waiter, QPointer<QObject> &context)
    {
        waiter = m_waiter;
        context = m_waiterContext;
        m_waiter = nullptr;
        m_waiterContext = nullptr;
    }

    static void wake(std::coroutine_handle<> waiter, const QPointer<QObject> &context)
    {
        if (waiter && context)
            ThreadHandOff::post(context.data(), [waiter] { waiter.resume(); });
    }

    mutable std::mutex m_lock;
    std::deque<T> m_items;
    bool m_ended = false;
    bool m_consumerStopped = false;
    std::exception_ptr m_error;
    std::function<void()> m_onConsumerStop;
    std::coroutine_handle<> m_waiter;
    QPointer<QObject> m_waiterContext;
};

// The consumer side: read events one by one with next(). Dropping the stream,
// or cancel(), stops it (for a daemon stream: the cancel line is sent).
template <typename T>
class EventStream {
public:
    EventStream() = default;
    explicit EventStream(std::shared_ptr<EventChannel<T>> channel) : m_channel(std::move(channel)) {}
    EventStream(EventStream &&other) noexcept = default;
    EventStream &operator=(EventStream &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_channel = std::move(other.m_channel);
            m_context = std::move(other.m_context);
        }
        return *this;
    }
    EventStream(const EventStream &) = delete;
    EventStream &operator=(const EventStream &) = delete;
    ~EventStream() { cancel(); }

    bool isValid() const { return bool(m_channel); }

    // The next event; nullopt when the stream ended normally. Throws the
    // stream's error, or OperationCancelled when the stream was stopped by
    // its consumer (through `cancel` or cancel()).
    QCoro::Task<std::optional<T>> next(CancellationToken cancel = {})
    {
        std::shared_ptr<EventChannel<T>> channel = m_channel;
        if (!channel)
            co_return std::nullopt;
        if (!m_context)
            m_context = std::shared_ptr<QObject>(new QObject, [](QObject *o) { o->deleteLater(); });
        std::shared_ptr<QObject> context = m_context;
        const quint64 registration = cancel.onCancel([channel] { channel->stopByConsumer(); });
        for (;;) {
            std::optional<T> event;
            std::exception_ptr error;
            bool cancelled = false;
            if (channel->tryTake(event, error, cancelled)) {
                cancel.removeCallback(registration);
                if (event)
                    co_return event;
                if (cancelled)
                    throw OperationCancelled();
                if (error)
                    std::rethrow_exception(error);
                co_return std::nullopt;
            }
            co_await WaitAwaiter{channel.get(), context.get()};
        }
    }

    // The consumer stops reading.
    void cancel()
    {
        if (m_channel)
            m_channel->stopByConsumer();
    }

private:
    struct WaitAwaiter {
        EventChannel<T> *channel;
        QObject *context;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> handle) { return channel->wait(handle, context); }
        void await_resume() const noexcept {}
    };

    std::shared_ptr<EventChannel<T>> m_channel;
    std::shared_ptr<QObject> m_context;
};
