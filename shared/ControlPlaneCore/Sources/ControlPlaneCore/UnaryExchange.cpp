#include "UnaryExchange.h"

#include "ControlPlaneError.h"
#include "DaemonUnavailable.h"
#include "IoReactor.h"
#include "NDJSONConnection.h"
#include "OperationCancelled.h"
#include "RequestFrame.h"
#include "UnaryResponse.h"

#include <nlohmann/json.hpp>

#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <chrono>
#include <cmath>
#include <coroutine>
#include <limits>
#include <mutex>

namespace {

int unaryTimeoutMilliseconds(double seconds)
{
    if (!(seconds > 0))
        return 0;
    const double ms = std::ceil(seconds * 1000.0);
    return ms >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(ms);
}

// One request in flight: completed once — by its reply, the connection's
// end, its deadline or a cancellation (which may come from any thread) —
// and then it resumes the waiting coroutine on the request's thread.
// Everything but complete() runs on that thread, the thread of `reactor`.
class UnaryCall final : public IoReactor::DeadlineClient, public std::enable_shared_from_this<UnaryCall> {
public:
    struct Outcome {
        nlohmann::json data;
        std::exception_ptr error;
    };

    UnaryCall(IoReactor *reactor, QString zav, QString requestId, QByteArray line)
        : m_reactor(reactor),
          m_thread(QThread::currentThread()),
          m_zav(std::move(zav)),
          m_requestId(std::move(requestId)),
          m_line(std::move(line))
    {
    }

    // Starts the time limit, the cancellation and the connection, in that order.
    void start(const std::shared_ptr<NDJSONConnection> &connection, double timeoutSeconds,
               const CancellationToken &cancel)
    {
        m_connection = connection;
        m_deadline = m_reactor->addDeadline(
            IoReactor::Clock::now() + std::chrono::milliseconds(unaryTimeoutMilliseconds(timeoutSeconds)), this);
        // The cancel step: complete with the cancellation, then close the
        // connection on its queue.
        m_cancelRegistration = cancel.onCancel([self = shared_from_this()] {
            if (!self->complete(Outcome{{}, std::make_exception_ptr(OperationCancelled())}))
                return;
            if (auto c = self->m_connection.lock())
                c->close();
        });
        // The handlers hold plain pointers: the connection calls them only
        // while it runs, and this call finishes it before it ends.
        NDJSONConnection *c = connection.get();
        UnaryCall *self = this;
        c->start([c, self] { c->sendLine(self->m_line); },
                 [c, self](const QByteArray &received) {
                     std::optional<UnaryResponse> response = UnaryResponse::parse(received, self->m_requestId);
                     if (!response)
                         return;
                     // The waiting coroutine may run to its end inside complete().
                     self->complete(Outcome{std::move(response->data), response->error});
                     c->finish();
                 },
                 [self](std::exception_ptr error) {
                     if (self->isCompleted())
                         return;  // the usual end: the request closes its own connection
                     if (!error)
                         error = std::make_exception_ptr(
                             DaemonUnavailable(QStringLiteral("connection closed before response")));
                     self->complete(Outcome{{}, error});
                 });
    }

    // Ends what start() began; on the request's thread, after the wait.
    void end(const CancellationToken &cancel, NDJSONConnection &connection)
    {
        cancel.removeCallback(m_cancelRegistration);
        if (m_reactor)
            m_reactor->removeDeadline(m_deadline);
        connection.finish();
    }

    // True when this call completed the request.
    bool complete(Outcome outcome)
    {
        std::coroutine_handle<> waiter;
        {
            std::lock_guard guard(m_lock);
            if (m_completed)
                return false;
            m_completed = true;
            m_outcome = std::move(outcome);
            waiter = std::exchange(m_waiter, {});
        }
        if (!waiter)
            return true;  // not suspended yet: the coroutine does not wait at all
        if (QThread::currentThread() == m_thread)
            waiter.resume();
        else
            QMetaObject::invokeMethod(m_reactor.data(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        return true;
    }

    bool isCompleted()
    {
        std::lock_guard guard(m_lock);
        return m_completed;
    }

    // co_await: suspends until complete(), unless that already happened.
    bool await_ready() { return isCompleted(); }
    bool await_suspend(std::coroutine_handle<> handle)
    {
        std::lock_guard guard(m_lock);
        if (m_completed)
            return false;
        m_waiter = handle;
        return true;
    }
    Outcome await_resume() { return std::move(m_outcome); }

private:
    void deadlinePassed() override
    {
        auto keepAlive = shared_from_this();
        std::shared_ptr<NDJSONConnection> connection = m_connection.lock();
        complete(Outcome{{}, std::make_exception_ptr(ControlPlaneError::timeout(m_zav))});
        if (connection)
            connection->finish();
    }

    QPointer<IoReactor> m_reactor;
    QThread *m_thread;
    QString m_zav;
    QString m_requestId;
    QByteArray m_line;
    std::weak_ptr<NDJSONConnection> m_connection;
    quint64 m_deadline = 0;
    quint64 m_cancelRegistration = 0;

    std::mutex m_lock;
    bool m_completed = false;
    std::coroutine_handle<> m_waiter;
    Outcome m_outcome;
};

// Awaits a call held by shared pointer.
struct AwaitCall {
    UnaryCall &call;
    bool await_ready() { return call.await_ready(); }
    bool await_suspend(std::coroutine_handle<> handle) { return call.await_suspend(handle); }
    UnaryCall::Outcome await_resume() { return call.await_resume(); }
};

}  // namespace

QCoro::Task<nlohmann::json> UnaryExchange::run(Target target, QString zav, JSONValue::Object args,
                                               double timeoutSeconds, CancellationToken cancel)
{
    // A request cancelled before it starts ends at once and opens nothing.
    if (cancel.isCancelled())
        throw OperationCancelled();

    RequestFrame frame{RequestFrame::newId(), zav, std::move(args), target.token};
    QByteArray line = frame.encode();

    // The request's queue is this thread's reactor: every connection event,
    // the deadline and the resume of this coroutine run on this thread.
    IoReactor *reactor = IoReactor::forCurrentThread();
    std::shared_ptr<NDJSONConnection> connection =
        NDJSONConnection::create(target.socketPath, reactor, NDJSONConnection::Waiting::ThreadReactor);

    auto call = std::make_shared<UnaryCall>(reactor, std::move(zav), std::move(frame.id), std::move(line));
    call->start(connection, timeoutSeconds, cancel);
    UnaryCall::Outcome outcome = co_await AwaitCall{*call};
    call->end(cancel, *connection);
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(outcome.data);
}
