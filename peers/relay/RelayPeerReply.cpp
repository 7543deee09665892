/*
 * Builds replies as plain values, with nothing sent from here. json() and error() end in
 * jsonText() and then bytes(), where body and Content-Type are set. withHeader() and afterMs()
 * change the reply in place and return it, so calls chain.
 */
#include "RelayPeerReply.h"

#include <nlohmann/json.hpp>

RelayPeerReply RelayPeerReply::json(int status, const nlohmann::json &value)
{
    // dump() throws on text that is not valid UTF-8; such bodies have to go through jsonText() or
    // bytes().
    return jsonText(status, QByteArray::fromStdString(value.dump()));
}

RelayPeerReply RelayPeerReply::error(int status, const std::string &text, const char *reason)
{
    nlohmann::json body{{"error", text}};
    if (reason)
        body["reason"] = reason;
    return json(status, body);
}

RelayPeerReply RelayPeerReply::jsonText(int status, const QByteArray &text)
{
    return bytes(status, text, "application/json");
}

RelayPeerReply RelayPeerReply::bytes(int status, const QByteArray &body, const QByteArray &contentType)
{
    RelayPeerReply reply;
    reply.status = status;
    reply.body = body;
    if (!contentType.isEmpty())
        reply.headers.append({"Content-Type", contentType});
    return reply;
}

RelayPeerReply RelayPeerReply::empty(int status)
{
    RelayPeerReply reply;
    reply.status = status;
    return reply;
}

RelayPeerReply RelayPeerReply::drop()
{
    RelayPeerReply reply;
    reply.dropConnection = true;
    return reply;
}

RelayPeerReply &RelayPeerReply::withHeader(const QByteArray &name, const QByteArray &value)
{
    // Appends without replacing: a Content-Type added to a json() reply is sent as a second line.
    headers.append({name, value});
    return *this;
}

RelayPeerReply &RelayPeerReply::afterMs(int delay)
{
    delayMs = delay;
    return *this;
}
