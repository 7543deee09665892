#pragma once

#include <WireCore/JsonReader.h>

#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

// One day of the user's activity as the daemon's tool reports it. Durations
// are milliseconds; `date` is the tool's own label, shown as it stands.
struct DailyRollup {
    QString date;
    int64_t sessions = 0;
    int64_t totalActiveMs = 0;
    int64_t avgSessionMs = 0;
    int64_t panesOpened = 0;
    int64_t peakConcurrentPanes = 0;
    QMap<QString, int64_t> activeMsByKind;
    int64_t crewSpawns = 0;
    int64_t pairingPaired = 0;
    int64_t pairingConnected = 0;
    int64_t pairingDisconnected = 0;
    int64_t daemonRestarts = 0;
    QMap<QString, int64_t> featureCounts;

    // Nothing counted and nothing recorded per kind or feature (the date,
    // the average and the peak are not looked at).
    bool isEmptyOfActivity() const;

    bool operator==(const DailyRollup &) const = default;
};

// Every key is required: a missing one, a null, a text where a number
// belongs or a number that is not whole fails the day (keys beyond are ignored).
std::optional<DailyRollup> readDailyRollup(JsonReader &reader);
