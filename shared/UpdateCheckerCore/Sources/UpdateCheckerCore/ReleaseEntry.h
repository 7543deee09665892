#pragma once

#include "ReleaseArtifact.h"

#include <nlohmann/json_fwd.hpp>

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// One published release of the catalog. "version", "build" (an integer) and
// "channel" are required; "artifacts" is optional, and an entry whose
// artifacts cannot be read as such a list keeps none and stays valid.
struct ReleaseEntry {
    QString version;
    int64_t build = 0;
    QString channel;
    QList<ReleaseArtifact> artifacts;

    bool operator==(const ReleaseEntry &) const = default;

    static std::optional<ReleaseEntry> decode(const nlohmann::json &object);
};
