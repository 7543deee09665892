/*
 * Runs one stream request: start encodes the frame and opens the connection, whose lines enter
 * through take, are judged by step and acted on by apply. Long lines detour through parseAway or
 * readAway, and while m_away is above zero later lines wait in m_held until goOn takes them in
 * order. m_finished is set before the sink hears of the end, so a later close reports nothing.
 * m_abandoned is shared with readers on other threads, which may outlive the exchange.
 */
#include "StreamExchange.h"

#include "AwayLineReader.h"
#include "ControlPlaneError.h"
#include "FrameHead.h"
#include "NDJSONConnection.h"
#include "ReplyParserWork.h"
#include "RequestFrame.h"
#include "UnaryExchange.h"

#include <nlohmann/json.hpp>

#include <QCoroFuture>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

std::shared_ptr<StreamExchange> StreamExchange::start(const QString &socketPath, const std::optional<QString> &token,
                                                      const QString &zav, const JSONValue::Object &args, Sink sink)
{
    RequestFrame frame{RequestFrame::newId(), zav, args, token};
    QByteArray line;
    try {
        line = frame.encode();
    } catch (...) {
        sink.end(std::current_exception());
        return nullptr;
    }
    std::shared_ptr<StreamExchange> exchange(new StreamExchange);
    exchange->m_requestId = frame.id;
    exchange->m_sink = std::move(sink);
    exchange->m_queue = new QObject;
    exchange->m_queue->setObjectName(QStringLiteral("com.quindarvel.vorlix-status.control-plane"));
    try {
        exchange->m_connection = NDJSONConnection::create(socketPath, exchange->m_queue);
    } catch (...) {
        exchange->m_finished = true;
        exchange->m_sink.end(std::current_exception());
        return nullptr;
    }
    // The handlers hold the exchange until the connection closes.
    std::shared_ptr<StreamExchange> self = exchange;
    // Weak, since a strong reference in the connection's own handler would keep the connection
    // alive through itself.
    std::weak_ptr<NDJSONConnection> weakConnection = exchange->m_connection;
    exchange->m_connection->handOffLongLines(
        UnaryExchange::parsedAwayBytes,
        [self](QByteArray pending, int socket, qsizetype cap) { self->readAway(std::move(pending), socket, cap); });
    exchange->m_connection->start(
        [weakConnection, line] {
            if (auto c = weakConnection.lock())
                c->sendLine(line);
        },
        [self](const QByteArray &received) { self->take(received); },
        [self](std::exception_ptr error) {
            if (!self->m_finished)
                self->end(error);
        });
    return exchange;
}

StreamExchange::~StreamExchange()
{
    // Tells a reader still at work for readAway to stop; it shares ownership of the flag, so the
    // flag outlives the exchange.
    m_abandoned->store(true);
    if (m_queue)
        m_queue->deleteLater();
}

void StreamExchange::end(std::exception_ptr error)
{
    m_finished = true;
    m_abandoned->store(true);
    m_held.clear();
    m_readBack.reset();
    // Moved out first, so m_sink is already empty if the callback comes back into the exchange.
    auto sink = std::move(m_sink);
    m_sink = {};
    if (sink.end)
        sink.end(error);
}

// Static and free of exchange state, so it can run on the queue or on a reply parser. A line that
// is not JSON, has no readable head or bears another id is passed over and the stream goes on.
// done is tested before ok, so a final frame is not handed to event.
StreamExchange::Step StreamExchange::step(const QByteArray &received, const QString &requestId,
                                          const std::function<bool(const nlohmann::json &, QString *)> &event)
{
    nlohmann::json line = nlohmann::json::parse(received.constBegin(), received.constEnd(), nullptr, false);
    if (line.is_discarded())
        return {};
    const std::optional<FrameHead> head = FrameHead::read(line);
    if (!head || !head->isFor(requestId))
        return {};
    if (head->done.value_or(false))
        return {true, nullptr};
    if (!head->ok)
        return {};
    if (*head->ok) {
        QString error;
        if (event && event(line, &error))
            return {};
        return {true, std::make_exception_ptr(ControlPlaneError::protocolError(error))};
    }
    return {true, std::make_exception_ptr(
                      ControlPlaneError::requestFailed(head->error.value_or(QStringLiteral("stream error"))))};
}

void StreamExchange::take(const QByteArray &line)
{
    if (m_finished)
        return;
    if (m_away > 0) {
        m_held.append(line);
        return;
    }
    if (line.size() >= UnaryExchange::parsedAwayBytes) {
        parseAway(line);
        return;
    }
    apply(step(line, m_requestId, m_sink.event));
}

void StreamExchange::apply(const Step &step)
{
    if (!step.ends || m_finished)
        return;
    // Ending before closing gives the sink step.error and not the outcome of the close; the local
    // copy keeps the connection alive through both calls.
    auto connection = m_connection;
    end(step.error);
    connection->finish();
}

QCoro::Task<> StreamExchange::parseAway(QByteArray line)
{
    std::weak_ptr<StreamExchange> weak = weak_from_this();
    ++m_away;
    // Captures copies and not the exchange, which may be gone before the parse is done.
    auto parsing = onReplyParsers<Step>([line = std::move(line), requestId = m_requestId, event = m_sink.event] {
        return step(line, requestId, event);
    });
    const std::shared_ptr<Step> stepped = co_await parsing;
    // An exchange that ended meanwhile takes nothing.
    const std::shared_ptr<StreamExchange> self = weak.lock();
    if (!self || self->m_finished)
        co_return;
    // Take lines A (long), B and C: A raised m_away to 1, so B and C were held; here it falls to 0
    // and goOn takes B, then C. It must drop before goOn, which does nothing while m_away is above
    // zero.
    --self->m_away;
    self->apply(*stepped);
    self->goOn();
}

QCoro::Task<> StreamExchange::readAway(QByteArray pending, int socket, qsizetype maxLineBytes)
{
    std::weak_ptr<StreamExchange> weak = weak_from_this();
    ++m_away;
    struct Found {
        QList<QByteArray> lines;
        ReadBack back;
    };
    auto reading = onReplyParsers<Found>([socket, pending = std::move(pending), maxLineBytes, stop = m_abandoned]() mutable {
        AwayLineReader reader(socket, std::move(pending), maxLineBytes);
        // There is no time limit, so a silent peer is waited for until the stop flag is set.
        AwayLineReader::Read read = reader.next(*stop, QDeadlineTimer(QDeadlineTimer::Forever));
        Found found;
        found.lines = std::move(read.lines);
        // A read that yields no line counts as ended even without an error; lines found before a
        // close are kept and taken first.
        found.back.ended = read.closed || read.error || found.lines.isEmpty();
        found.back.error = read.error;
        found.back.rest = reader.takePending();
        return found;
    });
    const std::shared_ptr<Found> found = co_await reading;
    const std::shared_ptr<StreamExchange> self = weak.lock();
    if (!self || self->m_finished)
        co_return;
    --self->m_away;
    self->m_held.append(std::move(found->lines));
    self->m_readBack = std::move(found->back);
    self->goOn();
}

void StreamExchange::goOn()
{
    // A long held line goes to parseAway, which raises m_away before it suspends, so the loop
    // stops and the rest stay held.
    while (!m_finished && m_away == 0 && !m_held.isEmpty())
        take(m_held.takeFirst());
    if (m_finished || m_away > 0 || !m_readBack)
        return;
    // Reached only when no line is held, so neither the close nor newly read lines can overtake
    // earlier ones.
    ReadBack back = std::move(*m_readBack);
    m_readBack.reset();
    auto connection = m_connection;
    if (back.ended)
        connection->finish(back.error);
    else
        connection->resumeReading(std::move(back.rest));
}

void StreamExchange::stopByConsumer()
{
    std::weak_ptr<StreamExchange> weak = weak_from_this();
    if (!m_queue)
        return;
    // Queued onto the exchange's queue, where the other state changes happen; the weak reference
    // lets the exchange go before the call runs.
    QMetaObject::invokeMethod(
        m_queue,
        [weak] {
            auto self = weak.lock();
            if (!self || self->m_finished || !self->m_connection)
                return;
            self->m_finished = true;
            self->m_abandoned->store(true);
            self->m_sink = {};
            auto connection = self->m_connection;
            if (!connection->isReady()) {
                // The request never went out: there is nothing to cancel.
                connection->finish();
                return;
            }
            connection->sendLine(RequestFrame::cancelLine(self->m_requestId));
            // The timer holds the connection itself, so the delayed close does not depend on
            // m_connection.
            QTimer::singleShot(kCancelCloseDelayMs, self->m_queue, [connection] { connection->finish(); });
        },
        Qt::QueuedConnection);
}
