/*
 * Reads one conversation turn from a JSON object, passing its blocks in order to readContentBlock.
 */
#include "ConversationTurn.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

#include <QUuid>

std::optional<ConversationTurn> readConversationTurn(const nlohmann::json &value)
{
    if (!value.is_object())
        return std::nullopt;
    JsonReader lenient(value, JsonReader::Mode::Lenient);
    ConversationTurn t;
    // Without a turnId, reading the same JSON twice gives different ids, so the two turns compare
    // unequal.
    t.turnId = lenient.optionalString("turnId").value_or(
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    t.role = lenient.optionalString("role").value_or(QStringLiteral("unknown"));
    t.timestamp = lenient.optionalString("timestamp");
    if (auto it = value.find("blocks"); it != value.end() && it->is_array()) {
        // One block that is not an object loses the whole list.
        QList<ContentBlock> blocks;
        bool good = true;
        for (const auto &element : *it) {
            auto block = readContentBlock(element);
            if (!block) {
                good = false;
                break;
            }
            blocks.append(std::move(*block));
        }
        // The blocks gather in a local list first, so a failure midway leaves t.blocks empty
        // instead of cut short, and the turn is still returned.
        if (good)
            t.blocks = std::move(blocks);
    }
    return t;
}
