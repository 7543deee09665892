/*
 * Turns one JSON object into a ContentBlock, picking the kind from its "type" text and filling
 * only the fields that belong to that kind. Missing fields become empty texts or nullopt and do
 * not lose the block.
 */
#include "ContentBlock.h"

#include <WireCore/JsonNestingError.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

std::optional<ContentBlock> readContentBlock(const nlohmann::json &value)
{
    if (!value.is_object())
        return std::nullopt;
    JsonReader lenient(value, JsonReader::Mode::Lenient);
    auto text = [&lenient](const char *key) { return lenient.optionalString(key).value_or(QString()); };
    ContentBlock b;
    const QString type = lenient.optionalString("type").value_or(QStringLiteral("unknown"));
    if (type == QLatin1String("text")) {
        b.kind = ContentBlock::Kind::Text;
        b.text = text("text");
    } else if (type == QLatin1String("thinking")) {
        b.kind = ContentBlock::Kind::Thinking;
        b.text = text("thinking");
    } else if (type == QLatin1String("tool_use")) {
        b.kind = ContentBlock::Kind::ToolUse;
        b.id = text("id");
        b.name = text("name");
        // An input that is absent or not an object leaves the map empty, and the block is still
        // returned.
        if (auto it = value.find("input"); it != value.end() && it->is_object()) {
            try {
                // fromJson throws when the input is nested too deeply; catching it here lets
                // callers handle a single kind of failure, nullopt.
                b.input = AnyCodable::fromJson(*it).toMap().value_or(QMap<QString, AnyCodable>());
            } catch (const JsonNestingError &) {
                return std::nullopt;  // a block that does not read, like one that is not an object
            }
        }
    } else if (type == QLatin1String("tool_result")) {
        b.kind = ContentBlock::Kind::ToolResult;
        b.toolUseId = text("tool_use_id");
        // Stays optional, so a result without content can be told from one whose content is an
        // empty text.
        b.content = lenient.optionalString("content");
    } else if (type == QLatin1String("image")) {
        b.kind = ContentBlock::Kind::Image;
        if (auto it = value.find("source"); it != value.end() && it->is_object()) {
            JsonReader source(*it, JsonReader::Mode::Lenient);
            b.mediaType = source.optionalString("media_type").value_or(QString());
            b.data = source.optionalString("data");
        }
    } else {
        b.kind = ContentBlock::Kind::Unknown;
        // An unlisted type such as "audio" is kept as text here; the branches above leave this
        // field at "unknown".
        b.type = type;
    }
    return b;
}
