#pragma once

#include <RelayClientCore/InboxAnswer.h>
#include <RelayClientCore/InboxPayload.h>
#include <WireCore/JsonReader.h>

#include <QString>

#include <optional>

// One message of an Inbox thread. Only `id`, `title` and the agent texts can
// fail a message; every other field falls back.
struct InboxMessage {
    enum class MessageKind { Message, Report };
    enum class Direction { In, Out };
    using InboxPayload = ::InboxPayload;

    double id = 0;
    std::optional<QString> title;
    QString body;
    MessageKind kind = MessageKind::Message;
    std::optional<InboxPayload> payload;
    double createdAtMs = 0;
    Direction direction = Direction::In;
    std::optional<QString> agentSlug;
    std::optional<QString> agentDisplay;
    std::optional<QString> agentColor;
    bool isFailed = false;
    std::optional<InboxAnswer> answer;

    bool operator==(const InboxMessage &) const = default;
};

// Reads with a strict reader.
std::optional<InboxMessage> readInboxMessage(JsonReader &reader);
