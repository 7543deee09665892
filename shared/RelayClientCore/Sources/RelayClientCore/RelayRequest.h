#pragma once

#include "ReplyBodyCap.h"

#include <QByteArray>
#include <QNetworkRequest>

#include <optional>

// One relay request as the request builder made it: URL, headers and time-out
// in `request`, plus the HTTP method, the body and the most of the reply's
// body that is read (a JSON reply unless set otherwise).
struct RelayRequest {
    QNetworkRequest request;
    QByteArray method;
    std::optional<QByteArray> body;
    qint64 maxReplyBytes = ReplyBodyCap::jsonReply;
};
