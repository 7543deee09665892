#include "StreamExchange.h"

#include "ControlPlaneError.h"
#include "FrameHead.h"
#include "NDJSONConnection.h"
#include "RequestFrame.h"

#include <nlohmann/json.hpp>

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
    std::weak_ptr<NDJSONConnection> weakConnection = exchange->m_connection;
    exchange->m_connection->start(
        [weakConnection, line] {
            if (auto c = weakConnection.lock())
                c->sendLine(line);
        },
        [self](const QByteArray &received) { self->handleLine(received); },
        [self](std::exception_ptr error) {
            if (!self->m_finished)
                self->end(error);
        });
    return exchange;
}

StreamExchange::~StreamExchange()
{
    if (m_queue)
        m_queue->deleteLater();
}

void StreamExchange::end(std::exception_ptr error)
{
    m_finished = true;
    auto sink = std::move(m_sink);
    m_sink = {};
    if (sink.end)
        sink.end(error);
}

void StreamExchange::handleLine(const QByteArray &received)
{
    if (m_finished)
        return;
    nlohmann::json line = nlohmann::json::parse(received.constBegin(), received.constEnd(), nullptr, false);
    if (line.is_discarded())
        return;
    const std::optional<FrameHead> head = FrameHead::read(line);
    if (!head || !head->isFor(m_requestId))
        return;
    auto connection = m_connection;
    if (head->done.value_or(false)) {
        end(nullptr);
        connection->finish();
        return;
    }
    if (!head->ok)
        return;
    if (*head->ok) {
        QString error;
        if (m_sink.event && m_sink.event(line, &error))
            return;
        end(std::make_exception_ptr(ControlPlaneError::protocolError(error)));
        connection->finish();
        return;
    }
    end(std::make_exception_ptr(ControlPlaneError::requestFailed(head->error.value_or(QStringLiteral("stream error")))));
    connection->finish();
}

void StreamExchange::stopByConsumer()
{
    std::weak_ptr<StreamExchange> weak = weak_from_this();
    if (!m_queue)
        return;
    QMetaObject::invokeMethod(
        m_queue,
        [weak] {
            auto self = weak.lock();
            if (!self || self->m_finished || !self->m_connection)
                return;
            self->m_finished = true;
            self->m_sink = {};
            auto connection = self->m_connection;
            if (!connection->isReady()) {
                // The request never went out: there is nothing to cancel.
                connection->finish();
                return;
            }
            connection->sendLine(RequestFrame::cancelLine(self->m_requestId));
            QTimer::singleShot(kCancelCloseDelayMs, self->m_queue, [connection] { connection->finish(); });
        },
        Qt::QueuedConnection);
}
