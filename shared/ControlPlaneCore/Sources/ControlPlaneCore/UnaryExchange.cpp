#include "UnaryExchange.h"

#include "ControlPlaneError.h"
#include "DaemonUnavailable.h"
#include "IoReactor.h"
#include "NDJSONConnection.h"
#include "OperationCancelled.h"
#include "OutcomeAwaiter.h"
#include "RequestFrame.h"
#include "ResumeOnce.h"
#include "UnaryResponse.h"

#include <nlohmann/json.hpp>

#include <QPointer>

#include <chrono>
#include <cmath>
#include <limits>

namespace {

int unaryTimeoutMilliseconds(double seconds)
{
    if (!(seconds > 0))
        return 0;
    const double ms = std::ceil(seconds * 1000.0);
    return ms >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(ms);
}

struct UnaryOutcome {
    nlohmann::json data;
    std::exception_ptr error;
};

// One request in flight: completed once, through its guard — by its reply,
// the connection's end, its deadline or a cancellation (which may come from
// any thread). Everything but the cancellation runs on the request's thread,
// the thread of `reactor`.
class UnaryCall final : public IoReactor::DeadlineClient, public std::enable_shared_from_this<UnaryCall> {
public:
    UnaryCall(IoReactor *reactor, QString zav, QString requestId, QByteArray line)
        : m_reactor(reactor), m_zav(std::move(zav)), m_requestId(std::move(requestId)), m_line(std::move(line))
    {
    }

    const std::shared_ptr<ResumeOnce<UnaryOutcome>> &guard() const { return m_guard; }

    // Starts the time limit, the cancellation and the connection, in that
    // order; once the guard is armed.
    void start(const std::shared_ptr<NDJSONConnection> &connection, double timeoutSeconds,
               const CancellationToken &cancel)
    {
        m_connection = connection;
        m_deadline = m_reactor->addDeadline(
            IoReactor::Clock::now() + std::chrono::milliseconds(unaryTimeoutMilliseconds(timeoutSeconds)), this);
        // The cancel step: complete with the cancellation, then close the
        // connection on its queue.
        m_cancelRegistration = cancel.onCancel([self = shared_from_this()] {
            if (!self->m_guard->resume(UnaryOutcome{{}, std::make_exception_ptr(OperationCancelled())}))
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
                     // The waiting coroutine may run to its end inside resume().
                     self->m_guard->resume(UnaryOutcome{std::move(response->data), response->error});
                     c->finish();
                 },
                 [self](std::exception_ptr error) {
                     if (self->m_guard->isCompleted())
                         return;  // the usual end: the request closes its own connection
                     if (!error)
                         error = std::make_exception_ptr(
                             DaemonUnavailable(QStringLiteral("connection closed before response")));
                     self->m_guard->resume(UnaryOutcome{{}, error});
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

private:
    void deadlinePassed() override
    {
        auto keepAlive = shared_from_this();
        std::shared_ptr<NDJSONConnection> connection = m_connection.lock();
        m_guard->resume(UnaryOutcome{{}, std::make_exception_ptr(ControlPlaneError::timeout(m_zav))});
        if (connection)
            connection->finish();
    }

    QPointer<IoReactor> m_reactor;
    QString m_zav;
    QString m_requestId;
    QByteArray m_line;
    std::weak_ptr<NDJSONConnection> m_connection;
    quint64 m_deadline = 0;
    quint64 m_cancelRegistration = 0;
    std::shared_ptr<ResumeOnce<UnaryOutcome>> m_guard = std::make_shared<ResumeOnce<UnaryOutcome>>();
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
    UnaryOutcome outcome = co_await OutcomeAwaiter<UnaryOutcome>(
        call->guard(), reactor, [&] { call->start(connection, timeoutSeconds, cancel); });
    call->end(cancel, *connection);
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(outcome.data);
}
