#pragma once

#include <QByteArray>
#include <QNetworkRequest>

#include <optional>

// One relay request as the request builder made it: URL, headers and time-out
// in `request`, plus the HTTP method and the body.
struct RelayRequest {
    QNetworkRequest request;
    QByteArray method;
    std::optional<QByteArray> body;
};
