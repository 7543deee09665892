#pragma once

#include "CancellationToken.h"
#include "JSONValue.h"

#include <QCoro/QCoroTask>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>

// One unary request: a fresh connection, one request line, the first reply
// line with the request's id, then the connection is closed. Returns the
// reply's "data" member (any JSON value, null included) or throws:
// DaemonUnavailable, ControlPlaneError, ControlSocketError, JSONEncodingError
// or OperationCancelled.
class UnaryExchange {
public:
    struct Target {
        QString socketPath;
        std::optional<QString> token;
    };

    // Reads a reply's data into the caller's record where a long reply was
    // parsed, so that neither the decoding nor the document's freeing falls
    // on the calling thread; it may throw, which fails the request. Given,
    // `run` then returns null for such a reply.
    using Decoder = std::function<void(nlohmann::json &&data)>;

    static QCoro::Task<nlohmann::json> run(Target target, QString zav, JSONValue::Object args, double timeoutSeconds,
                                           CancellationToken cancel, Decoder decodeAway = {});

    // A reply line at least this long is parsed on the reply parsers, off
    // the calling thread (the GUI thread, for the app's requests), which
    // meanwhile goes on with its events; shorter ones are parsed in place.
    static constexpr qsizetype parsedAwayBytes = 256 * 1024;
    static QThreadPool &replyParsers();
};
