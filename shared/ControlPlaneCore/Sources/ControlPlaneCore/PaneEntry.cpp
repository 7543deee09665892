/*
 * Translates a pane record between JSON and its struct. read() pulls each field from a JsonReader
 * and yields a record only if the reader is still ok at the end; fromJson() goes through
 * RecordJson::readValue for a parsed value, and toJson() writes the same keys back. A field added
 * to the struct has to be added to both directions, or it is lost on a round trip.
 */
#include "PaneEntry.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<PaneEntry> PaneEntry::read(JsonReader &reader)
{
    // Filled step by step and returned only after the final check, so a caller never sees a
    // half-read record.
    PaneEntry r;
    // In key order: the reads walk the object's members once.
    r.agentKind = reader.optionalString("agentKind");
    // A nested record, read as its own type; it stays optional, like the two further below.
    r.assignment = RecordJson::optionalRecord<AssignmentRow>(reader, "assignment");
    r.contextPct = reader.optionalDouble("contextPct");
    r.crew = RecordJson::optionalRecord<CrewRow>(reader, "crew");
    r.crewAlert = reader.optionalString("crewAlert");
    r.crewAlertSummary = reader.optionalString("crewAlertSummary");
    r.crewCreatedAt = reader.optionalDouble("crewCreatedAt");
    r.crewId = reader.optionalString("crewId");
    r.crewProject = reader.optionalString("crewProject");
    // Required and optional fields are mixed because the position follows the key's spelling:
    // cwdBasename sorts after crewProject and before fdaBlockedPath. A new field belongs at its
    // sorted place too.
    r.cwdBasename = reader.requiredString("cwdBasename");
    r.fdaBlockedPath = reader.optionalString("fdaBlockedPath");
    r.groupCreatedAt = reader.optionalDouble("groupCreatedAt");
    r.label = reader.requiredString("label");
    r.load = reader.optionalString("load");
    r.managerModel = reader.optionalString("managerModel");
    r.model = reader.optionalString("model");
    r.modelLabel = reader.optionalString("modelLabel");
    r.modelObservation = reader.optionalString("modelObservation");
    r.modelReason = reader.optionalString("modelReason");
    r.modelSource = reader.optionalString("modelSource");
    r.paneId = reader.requiredString("paneId");
    r.paneIndex = reader.requiredInt("paneIndex");
    r.paneLabel = RecordJson::optionalRecord<PaneLabelRow>(reader, "paneLabel");
    r.paneTitle = reader.requiredString("paneTitle");
    r.paneWidth = reader.requiredInt("paneWidth");
    r.registeredAt = reader.requiredDouble("registeredAt");
    r.role = reader.optionalString("role");
    r.sessionName = reader.requiredString("sessionName");
    r.soloWindow = reader.optionalBool("soloWindow");
    r.takeoverHomeWindowId = reader.optionalString("takeoverHomeWindowId");
    r.task = reader.optionalString("task");
    r.topicPreview = reader.requiredString("topicPreview");
    r.windowId = reader.requiredString("windowId");
    r.windowIndex = reader.requiredInt("windowIndex");
    r.windowKind = reader.optionalString("windowKind");
    r.windowName = reader.requiredString("windowName");
    r.zav = reader.requiredString("zav");
    // The single check for all the reads above; nothing returns early at the first bad field.
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<PaneEntry> PaneEntry::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<PaneEntry>(value, error);
}

// The order of these assignments does not show in the result: nlohmann::json keeps object keys
// sorted by default, so agentKind, set last, still comes first. That is also the order in which
// read() asks for them.
nlohmann::json PaneEntry::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["paneId"] = RecordJson::text(paneId);
    out["label"] = RecordJson::text(label);
    // Numbers are assigned directly, while QString values go through RecordJson::text, as the JSON
    // library has no conversion of its own for them.
    out["registeredAt"] = registeredAt;
    out["sessionName"] = RecordJson::text(sessionName);
    out["windowIndex"] = windowIndex;
    out["windowId"] = RecordJson::text(windowId);
    out["windowName"] = RecordJson::text(windowName);
    RecordJson::put(out, "windowKind", windowKind);
    RecordJson::put(out, "soloWindow", soloWindow);
    RecordJson::put(out, "groupCreatedAt", groupCreatedAt);
    out["paneIndex"] = paneIndex;
    out["paneTitle"] = RecordJson::text(paneTitle);
    out["cwdBasename"] = RecordJson::text(cwdBasename);
    out["zav"] = RecordJson::text(zav);
    out["topicPreview"] = RecordJson::text(topicPreview);
    out["paneWidth"] = paneWidth;
    RecordJson::put(out, "role", role);
    RecordJson::put(out, "crewId", crewId);
    RecordJson::put(out, "crewProject", crewProject);
    RecordJson::put(out, "managerModel", managerModel);
    RecordJson::put(out, "crewCreatedAt", crewCreatedAt);
    RecordJson::put(out, "contextPct", contextPct);
    RecordJson::put(out, "model", model);
    RecordJson::put(out, "modelLabel", modelLabel);
    RecordJson::put(out, "modelReason", modelReason);
    RecordJson::put(out, "modelObservation", modelObservation);
    RecordJson::put(out, "modelSource", modelSource);
    RecordJson::put(out, "task", task);
    RecordJson::put(out, "load", load);
    RecordJson::put(out, "crewAlert", crewAlert);
    RecordJson::put(out, "crewAlertSummary", crewAlertSummary);
    RecordJson::put(out, "fdaBlockedPath", fdaBlockedPath);
    // An absent nested record leaves its key out altogether, rather than writing null or an empty
    // object.
    if (assignment)
        out["assignment"] = assignment->toJson();
    if (crew)
        out["crew"] = crew->toJson();
    if (paneLabel)
        out["paneLabel"] = paneLabel->toJson();
    RecordJson::put(out, "takeoverHomeWindowId", takeoverHomeWindowId);
    RecordJson::put(out, "agentKind", agentKind);
    return out;
}
