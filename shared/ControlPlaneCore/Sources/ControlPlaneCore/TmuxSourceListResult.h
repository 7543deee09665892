#pragma once

#include "TmuxSourceCandidatePayload.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Reply of "tmux-source-list".
struct TmuxSourceListResult {
    QString current;
    std::vector<TmuxSourceCandidatePayload> candidates;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<TmuxSourceListResult> read(JsonReader &reader);
    static std::optional<TmuxSourceListResult> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const TmuxSourceListResult &) const = default;
};
