#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

// The head of every line from the daemon. A member given as null counts as
// absent; a member of another type makes the head unreadable.
struct FrameHead {
    std::optional<QString> id;
    std::optional<bool> ok;
    std::optional<bool> done;
    std::optional<QString> error;

    static std::optional<FrameHead> read(const nlohmann::json &line);
    // True when the line is a readable head with exactly this id.
    bool isFor(const QString &requestId) const { return id && *id == requestId; }
};
