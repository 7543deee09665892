/*
 * Holds the events of one history reply; a failed read gives no envelope at all, not an empty
 * list.
 */
#pragma once

#include <RelayClientCore/RelayTaskEvent.h>
#include <WireCore/JsonReader.h>

#include <QList>

#include <optional>

// A task's history: "events" (required).
struct RelayTaskEventsEnvelope {
    QList<RelayTaskEvent> events;
};

std::optional<RelayTaskEventsEnvelope> readRelayTaskEventsEnvelope(JsonReader &reader);
