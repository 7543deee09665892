#pragma once

#include <WireCore/JsonReader.h>

#include <QString>
#include <QStringList>

#include <optional>

// The answer to every agent-team request; "ok": false is data, not a failure.
struct CrewCreateResult {
    bool ok = false;
    std::optional<QString> crewId;
    std::optional<QStringList> panes;
    std::optional<QString> error;

    bool operator==(const CrewCreateResult &) const = default;
};

std::optional<CrewCreateResult> readCrewCreateResult(JsonReader &reader);
