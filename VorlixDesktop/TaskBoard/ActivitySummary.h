#pragma once

#include "DailyRollup.h"

#include <QByteArray>
#include <QList>

#include <optional>

// The daemon tool's activity summary: today, the last fourteen days (oldest
// first; the last seven are the current week) and whether the daemon records.
struct ActivitySummary {
    DailyRollup today;
    QList<DailyRollup> last14Days;
    bool recordingEnabled = true;

    // Today and every listed day are empty of activity.
    bool isEmptyOfActivity() const;

    // The tool's standard output read strictly; none when any part does not read.
    static std::optional<ActivitySummary> decode(const QByteArray &json);

    bool operator==(const ActivitySummary &) const = default;
};
