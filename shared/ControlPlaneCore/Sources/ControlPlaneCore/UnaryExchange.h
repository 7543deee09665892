#pragma once

#include "CancellationToken.h"
#include "JSONValue.h"

#include <QCoro/QCoroTask>

#include <nlohmann/json_fwd.hpp>

#include <QString>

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

    static QCoro::Task<nlohmann::json> run(Target target, QString zav, JSONValue::Object args, double timeoutSeconds,
                                           CancellationToken cancel);
};
