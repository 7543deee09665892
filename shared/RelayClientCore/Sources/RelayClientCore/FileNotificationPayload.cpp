/*
 * Writes a file payload as JSON, reads it back under the same four names, and hashes it for use as
 * a key.
 */
#include "FileNotificationPayload.h"

#include <nlohmann/json.hpp>

QByteArray FileNotificationPayload::toJson() const
{
    // The ordered type keeps insertion order; plain nlohmann::json would sort the names and put
    // "filename" first.
    nlohmann::ordered_json object;
    object["token"] = token.toStdString();
    object["filename"] = filename.toStdString();
    object["size"] = size;
    object["mimeType"] = mimeType.toStdString();
    return QByteArray::fromStdString(object.dump());
}

size_t qHash(const FileNotificationPayload &payload, size_t seed)
{
    // Covers the fields that operator== compares, so equal payloads hash alike.
    return qHashMulti(seed, payload.token, payload.filename, payload.size, payload.mimeType);
}

std::optional<FileNotificationPayload> readFileNotificationPayload(JsonReader &reader)
{
    FileNotificationPayload p;
    p.token = reader.requiredString("token");
    p.filename = reader.requiredString("filename");
    p.size = reader.requiredInt("size");
    p.mimeType = reader.requiredString("mimeType");
    if (!reader.ok())
        return std::nullopt;
    return p;
}
