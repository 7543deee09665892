#pragma once

#include "JSONValue.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class NDJSONConnection;
class QObject;

// One stream request: a connection of its own, one request line, then every
// line with the request's id until a final frame, an error frame, a close, or
// the consumer's stop (then the cancel line, and the close 0.2 s later).
class StreamExchange : public std::enable_shared_from_this<StreamExchange> {
public:
    static constexpr int kCancelCloseDelayMs = 200;

    struct Sink {
        // One event line (ok true): returns false with a description when it
        // does not decode, which ends the stream with a protocol error.
        std::function<bool(const nlohmann::json &line, QString *error)> event;
        // The end: nullptr for a normal end.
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
    StreamExchange() = default;
    void handleLine(const QByteArray &line);
    void end(std::exception_ptr error);

    QString m_requestId;
    Sink m_sink;
    QObject *m_queue = nullptr;
    std::shared_ptr<NDJSONConnection> m_connection;
    bool m_finished = false;
};
