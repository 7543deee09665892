/*
 * Reads a frame whole or not at all: one unreadable turn discards the turns gathered before it.
 */
#include "HistoryFrame.h"

#include <nlohmann/json.hpp>

std::optional<HistoryFrame> readHistoryFrame(JsonReader &reader)
{
    HistoryFrame f;
    f.type = reader.requiredString("type");
    const nlohmann::json *turns = reader.requiredArray("turns");
    if (!reader.ok() || !turns)
        return std::nullopt;
    for (const auto &element : *turns) {
        auto turn = readConversationTurn(element);
        if (!turn) {
            // The turn was read without this reader, so the failure has to be recorded here.
            reader.failAt("turns", QStringLiteral("expected an array of objects"));
            return std::nullopt;
        }
        f.turns.append(std::move(*turn));
    }
    return f;
}
