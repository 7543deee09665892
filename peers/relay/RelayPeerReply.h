#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QList>
#include <QPair>

#include <string>

// What the relay peer answers to one request: any status, any headers and any
// body bytes (JSON, plain text, invalid UTF-8), optionally after a delay; or no
// answer at all (the connection is dropped).
struct RelayPeerReply {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;
    bool dropConnection = false;

    static RelayPeerReply json(int status, const nlohmann::json &value);
    // {"error": text}, with "reason" when one is given.
    static RelayPeerReply error(int status, const std::string &text, const char *reason = nullptr);
    static RelayPeerReply jsonText(int status, const QByteArray &text);
    static RelayPeerReply bytes(int status, const QByteArray &body,
                                const QByteArray &contentType = "text/plain");
    static RelayPeerReply empty(int status = 204);
    static RelayPeerReply drop();

    RelayPeerReply &withHeader(const QByteArray &name, const QByteArray &value);
    RelayPeerReply &afterMs(int delay);
};
