#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One request as the relay peer received it: the method, the path and query as
// they travelled (still percent-encoded), the headers and the body.
struct RelayPeerRequest {
    QByteArray method;                 // "GET", "POST", ...; "WEBSOCKET" for an upgrade
    QByteArray encodedPath;            // e.g. "/api/devices/x%2F..%2Fy/revoke"
    QByteArray encodedQuery;           // the text after "?", as sent
    bool hasQuery = false;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QString path() const;                                   // decoded
    QByteArray header(const QByteArray &name) const;        // case-insensitive; first match
    bool hasHeader(const QByteArray &name) const;
    QList<QPair<QString, QString>> queryItems() const;      // decoded, in order
    QString queryValue(const QString &key) const;           // decoded; first match
    bool hasQueryItem(const QString &key) const;
    // The body parsed as JSON; a discarded value when it does not parse.
    nlohmann::json json() const;
};
