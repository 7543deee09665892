#include "PaneEntry.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<PaneEntry> PaneEntry::read(JsonReader &reader)
{
    PaneEntry r;
    r.paneId = reader.requiredString("paneId");
    r.label = reader.requiredString("label");
    r.registeredAt = reader.requiredDouble("registeredAt");
    r.sessionName = reader.requiredString("sessionName");
    r.windowIndex = reader.requiredInt("windowIndex");
    r.windowId = reader.requiredString("windowId");
    r.windowName = reader.requiredString("windowName");
    r.windowKind = reader.optionalString("windowKind");
    r.soloWindow = reader.optionalBool("soloWindow");
    r.groupCreatedAt = reader.optionalDouble("groupCreatedAt");
    r.paneIndex = reader.requiredInt("paneIndex");
    r.paneTitle = reader.requiredString("paneTitle");
    r.cwdBasename = reader.requiredString("cwdBasename");
    r.zav = reader.requiredString("zav");
    r.topicPreview = reader.requiredString("topicPreview");
    r.paneWidth = reader.requiredInt("paneWidth");
    r.role = reader.optionalString("role");
    r.crewId = reader.optionalString("crewId");
    r.crewProject = reader.optionalString("crewProject");
    r.managerModel = reader.optionalString("managerModel");
    r.crewCreatedAt = reader.optionalDouble("crewCreatedAt");
    r.contextPct = reader.optionalDouble("contextPct");
    r.model = reader.optionalString("model");
    r.modelLabel = reader.optionalString("modelLabel");
    r.modelReason = reader.optionalString("modelReason");
    r.modelObservation = reader.optionalString("modelObservation");
    r.modelSource = reader.optionalString("modelSource");
    r.task = reader.optionalString("task");
    r.load = reader.optionalString("load");
    r.crewAlert = reader.optionalString("crewAlert");
    r.crewAlertSummary = reader.optionalString("crewAlertSummary");
    r.fdaBlockedPath = reader.optionalString("fdaBlockedPath");
    r.assignment = RecordJson::optionalRecord<AssignmentRow>(reader, "assignment");
    r.crew = RecordJson::optionalRecord<CrewRow>(reader, "crew");
    r.paneLabel = RecordJson::optionalRecord<PaneLabelRow>(reader, "paneLabel");
    r.takeoverHomeWindowId = reader.optionalString("takeoverHomeWindowId");
    r.agentKind = reader.optionalString("agentKind");
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<PaneEntry> PaneEntry::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<PaneEntry>(value, error);
}

nlohmann::json PaneEntry::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["paneId"] = RecordJson::text(paneId);
    out["label"] = RecordJson::text(label);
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
