#pragma once

#include <RelayClientCore/RelayTaskFeedMeta.h>
#include <RelayClientCore/RelayTaskItem.h>
#include <WireCore/JsonReader.h>

#include <QList>

#include <optional>

// The task feed: "tasks" (required) and an optional "meta".
struct RelayTasksEnvelope {
    QList<RelayTaskItem> tasks;
    std::optional<RelayTaskFeedMeta> meta;
};

std::optional<RelayTasksEnvelope> readRelayTasksEnvelope(JsonReader &reader);
