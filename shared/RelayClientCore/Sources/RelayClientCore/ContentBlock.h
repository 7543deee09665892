#pragma once

#include <RelayClientCore/AnyCodable.h>

#include <nlohmann/json_fwd.hpp>

#include <QMap>
#include <QString>

#include <optional>

// One block of a conversation turn, chosen by its "type" text.
struct ContentBlock {
    enum class Kind { Text, Thinking, ToolUse, ToolResult, Image, Unknown };

    Kind kind = Kind::Unknown;
    QString text;                       // Text, Thinking
    QString id;                         // ToolUse
    QString name;                       // ToolUse
    QMap<QString, AnyCodable> input;    // ToolUse
    QString toolUseId;                  // ToolResult
    std::optional<QString> content;     // ToolResult
    QString mediaType;                  // Image
    std::optional<QString> data;        // Image
    QString type = QStringLiteral("unknown");  // Unknown: the type text

    bool operator==(const ContentBlock &) const = default;
};

// A block that is not a JSON object gives nothing; nothing else fails.
std::optional<ContentBlock> readContentBlock(const nlohmann::json &value);
