/*
 * Decodes the tool's report into a summary, all or nothing, and tells whether today and the listed
 * days show any activity, leaving the single day to DailyRollup.
 */
#include "ActivitySummary.h"

#include <nlohmann/json.hpp>

bool ActivitySummary::isEmptyOfActivity() const
{
    // Today is tested apart from the list, so an empty list still gives the right answer.
    if (!today.isEmptyOfActivity())
        return false;
    for (const DailyRollup &day : last14Days) {
        if (!day.isEmptyOfActivity())
            return false;
    }
    return true;
}

std::optional<ActivitySummary> ActivitySummary::decode(const QByteArray &json)
{
    const auto object = JsonReader::parseObject(json);
    if (!object)
        return std::nullopt;
    JsonReader reader(*object);
    ActivitySummary summary;
    const nlohmann::json *today = reader.requiredObject("today");
    if (!today)
        return std::nullopt;
    JsonReader todayReader = reader.nested(*today, QStringLiteral("today"));
    const auto day = readDailyRollup(todayReader);
    if (!day)
        return std::nullopt;
    summary.today = *day;
    const auto days = reader.requiredList<DailyRollup>("last14Days", readDailyRollup);
    summary.last14Days = QList<DailyRollup>(days.begin(), days.end());
    summary.recordingEnabled = reader.requiredBool("recordingEnabled");
    // Errors in the list or the flag stay in the reader, so this one test covers both and a partly
    // read summary is dropped.
    if (!reader.ok())
        return std::nullopt;
    return summary;
}
