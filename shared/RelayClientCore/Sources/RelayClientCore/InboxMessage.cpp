/*
 * Reads one Inbox message with graded tolerance. The id is required, and the title and agent
 * fields share its strict reader, whose failure rejects the message. The other plain fields go
 * through a lenient reader and fall back to defaults. Payload and answer are nested objects that
 * are dropped on their own when they do not read.
 */
#include "InboxMessage.h"

#include <nlohmann/json.hpp>

namespace {

template <typename T>
std::optional<T> readLenient(const nlohmann::json &object, const char *key, std::optional<T> (*read)(JsonReader &))
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_object())
        return std::nullopt;
    // A separate reader keeps the failure away from the message: an answer with an unknown state
    // is dropped, and the message still reads.
    JsonReader reader(*it, JsonReader::Mode::Strict, QString::fromUtf8(key));
    auto value = read(reader);
    if (!value || !reader.ok())
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<InboxMessage> readInboxMessage(JsonReader &reader)
{
    const nlohmann::json &object = reader.object();
    JsonReader lenient(object, JsonReader::Mode::Lenient);
    InboxMessage m;
    m.id = reader.requiredDouble("id");
    m.title = reader.optionalString("title");
    m.body = lenient.optionalString("body").value_or(QString());
    const auto kind = lenient.optionalString("kind");
    // Anything but the exact word "report", a missing kind included, makes an ordinary message;
    // direction below treats "out" the same way.
    m.kind = kind && *kind == QLatin1String("report") ? InboxMessage::MessageKind::Report
                                                        : InboxMessage::MessageKind::Message;
    m.payload = readLenient<InboxPayload>(object, "payload", readInboxPayload);
    m.createdAtMs = lenient.optionalDouble("createdAtMs").value_or(0);
    const auto direction = lenient.optionalString("direction");
    m.direction = direction && *direction == QLatin1String("out") ? InboxMessage::Direction::Out
                                                                  : InboxMessage::Direction::In;
    m.agentSlug = reader.optionalString("agentSlug");
    m.agentDisplay = reader.optionalString("agentDisplay");
    m.agentColor = reader.optionalString("agentColor");
    m.isFailed = lenient.optionalBool("isFailed").value_or(false);
    // A reply whose answer is dropped here gets no marker from InboxAnswerMarker.
    m.answer = readLenient<InboxAnswer>(object, "answer", readInboxAnswer);
    if (!reader.ok())
        return std::nullopt;
    return m;
}
