/*
 * Reads one day of the daemon's report and tells whether it shows activity. Errors gather in the
 * JsonReader, so the fields are read in a row and judged once at the end. The two count maps go
 * through readCounts(), which passes its nested reader's error up to the caller's reader.
 */
#include "DailyRollup.h"

#include <nlohmann/json.hpp>

namespace {

// An object of whole numbers, each required.
QMap<QString, int64_t> readCounts(JsonReader &reader, const char *key)
{
    QMap<QString, int64_t> counts;
    const nlohmann::json *object = reader.requiredObject(key);
    if (!object)
        return counts;
    JsonReader values = reader.nested(*object, QString::fromLatin1(key));
    for (auto it = object->begin(); it != object->end(); ++it) {
        const int64_t value = values.requiredInt(it.key().c_str());
        // The nested reader holds its own error, so it is handed to the outer one; otherwise the
        // day would pass as read with a count missing. An empty object is no error and gives an
        // empty map.
        if (!values.ok()) {
            reader.fail(values.error());
            return {};
        }
        counts.insert(QString::fromStdString(it.key()), value);
    }
    return counts;
}

} // namespace

bool DailyRollup::isEmptyOfActivity() const
{
    // The average session length and the peak of panes are not consulted, so a day with only those
    // set still counts as empty. The maps are tested for entries, not values: a kind listed with 0
    // ms makes the day active.
    return sessions == 0 && totalActiveMs == 0 && panesOpened == 0 && crewSpawns == 0 && pairingPaired == 0
        && pairingConnected == 0 && pairingDisconnected == 0 && daemonRestarts == 0 && activeMsByKind.isEmpty()
        && featureCounts.isEmpty();
}

std::optional<DailyRollup> readDailyRollup(JsonReader &reader)
{
    DailyRollup day;
    day.date = reader.requiredString("date");
    day.sessions = reader.requiredInt("sessions");
    day.totalActiveMs = reader.requiredInt("totalActiveMs");
    day.avgSessionMs = reader.requiredInt("avgSessionMs");
    day.panesOpened = reader.requiredInt("panesOpened");
    day.peakConcurrentPanes = reader.requiredInt("peakConcurrentPanes");
    day.activeMsByKind = readCounts(reader, "activeMsByKind");
    day.crewSpawns = reader.requiredInt("crewSpawns");
    day.pairingPaired = reader.requiredInt("pairingPaired");
    day.pairingConnected = reader.requiredInt("pairingConnected");
    day.pairingDisconnected = reader.requiredInt("pairingDisconnected");
    day.daemonRestarts = reader.requiredInt("daemonRestarts");
    day.featureCounts = readCounts(reader, "featureCounts");
    // A field that fails does not stop the reads after it; this test then discards the whole day.
    if (!reader.ok())
        return std::nullopt;
    return day;
}
