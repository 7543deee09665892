/*
 * Reads the list with readRelayTaskEvent for its entries and gives nothing once the reader has
 * recorded a failure.
 */
#include "RelayTaskEventsEnvelope.h"

std::optional<RelayTaskEventsEnvelope> readRelayTaskEventsEnvelope(JsonReader &reader)
{
    auto events = reader.requiredList<RelayTaskEvent>("events", readRelayTaskEvent);
    if (!reader.ok())
        return std::nullopt;
    // Moves the events into the QList instead of copying their texts.
    return RelayTaskEventsEnvelope{
        QList<RelayTaskEvent>(std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()))};
}
