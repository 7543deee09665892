#pragma once


#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// One tmux server the daemon can drive.
struct TmuxSourceCandidatePayload {
    QString value;
    QString label;
    int64_t sessionCount = 0;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<TmuxSourceCandidatePayload> read(JsonReader &reader);
    static std::optional<TmuxSourceCandidatePayload> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const TmuxSourceCandidatePayload &) const = default;
};
