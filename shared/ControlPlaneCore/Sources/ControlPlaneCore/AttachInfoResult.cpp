/*
 * Converts the reply that tells how to reach a pane's tmux server between its record and JSON,
 * with fromJson going through read().
 */
#include "AttachInfoResult.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<AttachInfoResult> AttachInfoResult::read(JsonReader &reader)
{
    AttachInfoResult r;
    r.ok = reader.requiredBool("ok");
    r.tmuxBin = reader.requiredString("tmuxBin");
    // The list arrives as an optional; without a value, socketArgs stays empty.
    if (auto v = RecordJson::requiredStringList(reader, "socketArgs"))
        r.socketArgs = std::move(*v);
    r.session = reader.optionalString("session");
    r.windowId = reader.optionalString("windowId");
    // This is the reader's state, not the record's own "ok" field: a reply with "ok" false still
    // parses.
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<AttachInfoResult> AttachInfoResult::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<AttachInfoResult>(value, error);
}

nlohmann::json AttachInfoResult::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["ok"] = ok;
    out["tmuxBin"] = RecordJson::text(tmuxBin);
    out["socketArgs"] = RecordJson::strings(socketArgs);
    RecordJson::put(out, "session", session);
    RecordJson::put(out, "windowId", windowId);
    return out;
}
