/*
 * Maps the "send" reply to a record and back: fromJson goes through RecordJson::readValue, which
 * calls read.
 */
#include "SendResult.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<SendResult> SendResult::read(JsonReader &reader)
{
    SendResult r;
    r.ok = reader.requiredBool("ok");
    r.error = reader.optionalString("error");
    r.helpUrl = reader.optionalString("helpUrl");
    // One check covers all three reads; a wrong type in an optional field shows up only here.
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<SendResult> SendResult::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<SendResult>(value, error);
}

nlohmann::json SendResult::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["ok"] = ok;
    // An absent optional leaves its key out, not null.
    RecordJson::put(out, "error", error);
    RecordJson::put(out, "helpUrl", helpUrl);
    return out;
}
