/*
 * Writes a parent task's roll-up as JSON and reads it back leniently, where a missing status
 * becomes new and a missing count becomes 0.
 */
#include "RelayTaskRollup.h"

#include <nlohmann/json.hpp>

nlohmann::json RelayTaskRollup::toJson() const
{
    return {{"status", wireValue(status).toStdString()}, {"done", done}, {"total", total}};
}

RelayTaskRollup readRelayTaskRollup(const nlohmann::json &object)
{
    JsonReader lenient(object, JsonReader::Mode::Lenient);
    RelayTaskRollup r;
    r.status = relayTaskStatusLenient(lenient.optionalString("status").value_or(QString()));
    r.done = lenient.optionalInt("done").value_or(0);
    r.total = lenient.optionalInt("total").value_or(0);
    return r;
}
