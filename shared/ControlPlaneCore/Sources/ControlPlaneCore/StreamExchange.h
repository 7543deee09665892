#pragma once

#include "JSONValue.h"

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class NDJSONConnection;
class QObject;

// One stream request: a connection of its own, one request line, then every
// line with the request's id until a final frame, an error frame, a close, or
// the consumer's stop (then the cancel line, and the close 0.2 s later).
//
// Lines are read and parsed on the exchange's queue, except long ones: as
// for a unary reply, a line of UnaryExchange::parsedAwayBytes or more is
// parsed (and its event decoded) on the reply parsers, and a line still
// arriving past that length is read there too, under the same line cap.
// The lines after it wait for it, so the events keep their order.
class StreamExchange : public std::enable_shared_from_this<StreamExchange> {
public:
    static constexpr int kCancelCloseDelayMs = 200;

    struct Sink {
        // One event line (ok true): returns false with a description when it
        // does not decode, which ends the stream with a protocol error.
        // Called on the exchange's queue, or for a long line on a reply
        // parser; one line at a time, in the order the lines came.
        std::function<bool(const nlohmann::json &line, QString *error)> event;
        // The end: nullptr for a normal end. On the exchange's queue.
        std::function<void(std::exception_ptr error)> end;
    };

    // Starts at once. Failures before the connection exists (encoding, a
    // missing socket) reach sink.end before this returns; the result is then
    // null.
    static std::shared_ptr<StreamExchange> start(const QString &socketPath, const std::optional<QString> &token,
                                                 const QString &zav, const JSONValue::Object &args, Sink sink);
    ~StreamExchange();

    // The consumer stopped: send the cancel line and close 0.2 s later, on
    // the exchange's queue. Callable from any thread.
    void stopByConsumer();

    const QString &requestId() const { return m_requestId; }

private:
    // What one line does to the stream: nothing more, or its end (with the
    // error, none for a normal end).
    struct Step {
        bool ends = false;
        std::exception_ptr error;
    };
    // What a reader elsewhere found after the lines it gave back.
    struct ReadBack {
        QByteArray rest;
        bool ended = false;
        std::exception_ptr error;
    };

    StreamExchange() = default;
    static Step step(const QByteArray &line, const QString &requestId,
                     const std::function<bool(const nlohmann::json &, QString *)> &event);
    void take(const QByteArray &line);
    void apply(const Step &step);
    QCoro::Task<> parseAway(QByteArray line);
    QCoro::Task<> readAway(QByteArray pending, int socket, qsizetype maxLineBytes);
    // Once nothing is away: the lines held meanwhile, then the reading.
    void goOn();
    void end(std::exception_ptr error);

    QString m_requestId;
    Sink m_sink;
    QObject *m_queue = nullptr;
    std::shared_ptr<NDJSONConnection> m_connection;
    bool m_finished = false;
    int m_away = 0;  // long lines being parsed or read elsewhere
    QList<QByteArray> m_held;
    std::optional<ReadBack> m_readBack;
    std::shared_ptr<std::atomic_bool> m_abandoned = std::make_shared<std::atomic_bool>(false);
};
