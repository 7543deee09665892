#pragma once

#include <QString>

// A tmux server the daemon could mirror: the value to pass back when
// switching, and how many sessions it holds.
struct TmuxSourceCandidate {
    QString source;
    int sessionCount = 0;
    bool operator==(const TmuxSourceCandidate &) const = default;
};
