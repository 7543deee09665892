#pragma once

#include <QString>

#include <cstdint>

// One tmux server the daemon could mirror: the value to switch to, and how
// many sessions it holds.
struct TmuxSourceCandidate {
    QString source;
    int64_t sessionCount = 0;

    bool operator==(const TmuxSourceCandidate &) const = default;
};
