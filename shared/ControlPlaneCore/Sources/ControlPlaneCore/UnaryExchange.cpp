#include "UnaryExchange.h"

#include "AwayLineReader.h"
#include "ControlPlaneError.h"
#include "DaemonUnavailable.h"
#include "IoReactor.h"
#include "NDJSONConnection.h"
#include "OperationCancelled.h"
#include "OutcomeAwaiter.h"
#include "ReplyParserWork.h"
#include "RequestFrame.h"
#include "ResumeOnce.h"
#include "UnaryResponse.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDeadlineTimer>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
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

using ParsedReply = std::shared_ptr<std::optional<UnaryResponse>>;

// On a reply parser: the reply's data read into the caller's record there,
// and the document freed there; a failure to read it fails the request.
void decodeAway(std::optional<UnaryResponse> &response, const UnaryExchange::Decoder &decode)
{
    if (!response || response->error || !decode)
        return;
    try {
        decode(std::exchange(response->data, nlohmann::json()));
    } catch (...) {
        response->error = std::current_exception();
    }
}

// What reading the rest of an exchange on a reply parser found: the reply,
// or how the connection ended without it (no error: the peer closed).
struct ReadAway {
    std::optional<UnaryResponse> response;
    std::exception_ptr error;
};

// Reads the rest of the exchange on `socket` (a duplicate, closed here) on a
// reply parser: every line, parsed, until the request's reply, the end of the
// connection, `abandoned` (the request ended: a cancellation) or `until` (its
// deadline, which holds also when the app has stopped and nothing abandons it).
ReadAway readRest(int socket, QByteArray pending, const QString &requestId, qsizetype maxLineBytes,
                  const std::atomic_bool &abandoned, QDeadlineTimer until, const UnaryExchange::Decoder &decode)
{
    ReadAway found;
    {
        AwayLineReader reader(socket, std::move(pending), maxLineBytes);
        while (!found.response) {
            AwayLineReader::Read read = reader.next(abandoned, until);
            for (const QByteArray &line : read.lines) {
                found.response = UnaryResponse::parse(line, requestId);
                if (found.response)
                    break;
            }
            if (read.lines.isEmpty() || read.closed || read.error) {
                found.error = read.error;
                break;
            }
        }
    }
    decodeAway(found.response, decode);
    return found;
}

QFuture<std::shared_ptr<ReadAway>> readAway(int socket, QByteArray pending, QString requestId, qsizetype maxLineBytes,
                                            std::shared_ptr<std::atomic_bool> abandoned, QDeadlineTimer until,
                                            UnaryExchange::Decoder decode)
{
    return onReplyParsers<ReadAway>([socket, pending = std::move(pending), requestId = std::move(requestId), maxLineBytes,
                                     abandoned, until, decode = std::move(decode)]() mutable {
        return readRest(socket, std::move(pending), requestId, maxLineBytes, *abandoned, until, decode);
    });
}

// The line parsed on the reply parsers.
QFuture<ParsedReply> parsedAway(QByteArray line, QString requestId, UnaryExchange::Decoder decode)
{
    return onReplyParsers<std::optional<UnaryResponse>>(
        [line = std::move(line), requestId = std::move(requestId), decode = std::move(decode)] {
            std::optional<UnaryResponse> parsed = UnaryResponse::parse(line, requestId);
            decodeAway(parsed, decode);
            return parsed;
        });
}

// One request in flight: completed once, through its guard — by its reply,
// the connection's end, its deadline or a cancellation (which may come from
// any thread). Everything but the cancellation runs on the request's thread,
// the thread of `reactor`.
class UnaryCall final : public IoReactor::DeadlineClient, public std::enable_shared_from_this<UnaryCall> {
public:
    UnaryCall(IoReactor *reactor, QString zav, QString requestId, QByteArray line, UnaryExchange::Decoder decode)
        : m_reactor(reactor), m_zav(std::move(zav)), m_requestId(std::move(requestId)), m_line(std::move(line)),
          m_decode(std::move(decode))
    {
    }

    const std::shared_ptr<ResumeOnce<UnaryOutcome>> &guard() const { return m_guard; }

    // Starts the time limit, the cancellation and the connection, in that
    // order; once the guard is armed.
    void start(const std::shared_ptr<NDJSONConnection> &connection, double timeoutSeconds,
               const CancellationToken &cancel)
    {
        m_connection = connection;
        const std::chrono::milliseconds limit(unaryTimeoutMilliseconds(timeoutSeconds));
        m_readUntil = QDeadlineTimer(limit);
        m_deadline = m_reactor->addDeadline(IoReactor::Clock::now() + limit, this);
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
        c->handOffLongLines(UnaryExchange::parsedAwayBytes, [self](QByteArray pending, int socket, qsizetype cap) {
            self->continueAway(std::move(pending), socket, cap);
        });
        c->start([c, self] { c->sendLine(self->m_line); }, [self](const QByteArray &received) { self->take(received); },
                 [self](std::exception_ptr error) { self->closed(error); });
    }

    // Ends what start() began; on the request's thread, after the wait.
    void end(const CancellationToken &cancel, NDJSONConnection &connection)
    {
        m_abandoned->store(true);
        cancel.removeCallback(m_cancelRegistration);
        if (m_reactor)
            m_reactor->removeDeadline(m_deadline);
        connection.finish();
    }

private:
    // One received line, in the order the lines came: while a long line is
    // parsed away, the lines after it wait for its result.
    void take(const QByteArray &line)
    {
        if (m_away > 0) {
            m_held.append(line);
            return;
        }
        if (line.size() >= UnaryExchange::parsedAwayBytes) {
            parseAway(line);
            return;
        }
        answer(UnaryResponse::parse(line, m_requestId));
    }

    void answer(std::optional<UnaryResponse> response)
    {
        if (!response)
            return;
        // The waiting coroutine may run to its end inside resume(), and this call with it.
        auto keepAlive = shared_from_this();
        std::shared_ptr<NDJSONConnection> connection = m_connection.lock();
        m_guard->resume(UnaryOutcome{std::move(response->data), response->error});
        if (connection)
            connection->finish();
    }

    QCoro::Task<> parseAway(QByteArray line)
    {
        std::weak_ptr<UnaryCall> weak = weak_from_this();
        ++m_away;
        QFuture<ParsedReply> parsing = parsedAway(std::move(line), m_requestId, m_decode);
        const ParsedReply parsed = co_await parsing;
        // A request that ended meanwhile (its deadline, a cancellation) takes nothing.
        if (const std::shared_ptr<UnaryCall> self = weak.lock())
            self->cameBack(std::move(*parsed), std::nullopt);
    }

    // What a long line's work elsewhere found: the reply, or else (when the
    // connection ended there) how it ended; then the lines held meanwhile.
    void cameBack(std::optional<UnaryResponse> response, std::optional<std::exception_ptr> closedThere)
    {
        --m_away;
        if (m_guard->isCompleted())
            return;
        if (response) {
            answer(std::move(response));
            return;
        }
        if (closedThere)
            m_closedWhileAway = closedThere;
        goOn();
    }

    // After a long line that was not the reply: the lines that came
    // meanwhile, then the connection's end, once nothing else is away.
    void goOn()
    {
        while (m_away == 0 && !m_held.isEmpty() && !m_guard->isCompleted())
            take(m_held.takeFirst());
        if (m_away == 0 && m_closedWhileAway)
            closed(*std::exchange(m_closedWhileAway, std::nullopt));
    }

    // A line still arriving has passed the length that is parsed away: the
    // rest of the exchange is read there too.
    QCoro::Task<> continueAway(QByteArray pending, int socket, qsizetype maxLineBytes)
    {
        std::weak_ptr<UnaryCall> weak = weak_from_this();
        ++m_away;
        QFuture<std::shared_ptr<ReadAway>> reading
            = readAway(socket, std::move(pending), m_requestId, maxLineBytes, m_abandoned, m_readUntil, m_decode);
        const std::shared_ptr<ReadAway> found = co_await reading;
        // The connection reads no more: it ended there, with or without an error.
        if (const std::shared_ptr<UnaryCall> self = weak.lock())
            self->cameBack(std::move(found->response), found->error);
    }

    void closed(std::exception_ptr error)
    {
        if (m_guard->isCompleted())
            return; // the usual end: the request closes its own connection
        if (m_away > 0) {
            m_closedWhileAway = error; // the reply may be the line being parsed
            return;
        }
        if (!error)
            error = std::make_exception_ptr(DaemonUnavailable(QStringLiteral("connection closed before response")));
        m_guard->resume(UnaryOutcome{{}, error});
    }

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
    UnaryExchange::Decoder m_decode;
    std::weak_ptr<NDJSONConnection> m_connection;
    quint64 m_deadline = 0;
    QDeadlineTimer m_readUntil; // the deadline, for a reader elsewhere
    quint64 m_cancelRegistration = 0;
    std::shared_ptr<ResumeOnce<UnaryOutcome>> m_guard = std::make_shared<ResumeOnce<UnaryOutcome>>();
    int m_away = 0; // long lines being parsed or read elsewhere
    std::shared_ptr<std::atomic_bool> m_abandoned = std::make_shared<std::atomic_bool>(false);
    QList<QByteArray> m_held;
    std::optional<std::exception_ptr> m_closedWhileAway;
};

}  // namespace

QThreadPool &UnaryExchange::replyParsers()
{
    // Parsing a long line here would hold every window still for as long as
    // it takes (a second and more near the line cap). The pool's runs hold
    // only their own line; a reader still waiting when the app ends stops
    // then, so the pool lets the process end.
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(2);
        if (QCoreApplication::instance())
            qAddPostRoutine([] { AwayLineReader::applicationEnded().store(true); });
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}

QCoro::Task<nlohmann::json> UnaryExchange::run(Target target, QString zav, JSONValue::Object args,
                                               double timeoutSeconds, CancellationToken cancel, Decoder decodeAway)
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

    auto call = std::make_shared<UnaryCall>(reactor, std::move(zav), std::move(frame.id), std::move(line),
                                            std::move(decodeAway));
    UnaryOutcome outcome = co_await OutcomeAwaiter<UnaryOutcome>(
        call->guard(), reactor, [&] { call->start(connection, timeoutSeconds, cancel); });
    call->end(cancel, *connection);
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(outcome.data);
}
