#pragma once

#include <QString>

#include <cstdint>

// What one run of an agent-team script or of the daemon's tool gave: its exit
// status (-1 when it could not start or was stopped at its time limit) and
// both outputs as UTF-8 text (empty when not valid UTF-8). After a failed
// start `stderrText` says why.
struct CrewRunResult {
    int32_t exitCode = -1;
    QString stdoutText;
    QString stderrText;

    bool operator==(const CrewRunResult &) const = default;
};
