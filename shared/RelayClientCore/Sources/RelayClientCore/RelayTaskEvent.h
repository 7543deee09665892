#pragma once

#include <RelayClientCore/RelayTaskEventType.h>
#include <WireCore/JsonReader.h>

#include <QString>

#include <optional>

// One entry of a task's history. Every field falls back on its own.
struct RelayTaskEvent {
    QString id;
    QString taskId;
    RelayTaskEventType type = RelayTaskEventType::Note;  // wire key "eventType"
    std::optional<QString> actor;
    std::optional<QString> body;
    QString createdAt;

    bool operator==(const RelayTaskEvent &) const = default;

    nlohmann::json toJson() const;
};

// Always gives an event for a JSON object; a missing "id" is derived from the
// event's content (see relayDerivedRecordId).
std::optional<RelayTaskEvent> readRelayTaskEvent(JsonReader &reader);
