/*
 * Writes a pending message as JSON and reads it back, turning a missing key or a malformed id into
 * no message rather than a partly filled one.
 */
#include "PendingComposerMessage.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

QByteArray PendingComposerMessage::toJson() const
{
    const nlohmann::json object{{"id", id.toString(QUuid::WithoutBraces).toUpper().toStdString()},
                                {"paneId", paneId.toStdString()},
                                {"text", text.toStdString()}};
    return QByteArray::fromStdString(object.dump());
}

std::optional<PendingComposerMessage> PendingComposerMessage::fromJson(const QByteArray &data)
{
    const auto object = JsonReader::parseObject(data);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    const QString id = reader.requiredString("id");
    PendingComposerMessage message{QUuid(), reader.requiredString("paneId"), reader.requiredString("text")};
    // QUuid::fromString also takes the 38-character form in braces, so the length check holds the
    // id to the form toJson writes.
    if (!reader.ok() || id.size() != 36)
        return std::nullopt;
    message.id = QUuid::fromString(id);
    if (message.id.isNull())
        return std::nullopt;
    return message;
}
