/*
 * Holds one pane's state as plain values, together with its conversions from and to JSON. Fields
 * in std::optional may be absent from the JSON, while the others must be present for a read to
 * succeed.
 */
#pragma once

#include "AssignmentRow.h"
#include "CrewRow.h"
#include "PaneLabelRow.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The daemon's record of one tmux pane it manages.
struct PaneEntry {
    QString paneId;
    QString label;
    // The zero only gives a fresh struct a defined value; read() fails when the field is missing,
    // so it never stands for an absent one.
    double registeredAt = 0;
    QString sessionName;
    int64_t windowIndex = 0;
    QString windowId;
    QString windowName;
    // An empty optional means no value was given, which differs from an empty string.
    std::optional<QString> windowKind;
    std::optional<bool> soloWindow;
    std::optional<double> groupCreatedAt;
    int64_t paneIndex = 0;
    QString paneTitle;
    QString cwdBasename;
    QString zav;
    QString topicPreview;
    int64_t paneWidth = 0;
    std::optional<QString> role;
    std::optional<QString> crewId;
    std::optional<QString> crewProject;
    std::optional<QString> managerModel;
    std::optional<double> crewCreatedAt;
    std::optional<double> contextPct;
    std::optional<QString> model;
    std::optional<QString> modelLabel;
    std::optional<QString> modelReason;
    std::optional<QString> modelObservation;
    std::optional<QString> modelSource;
    std::optional<QString> task;
    std::optional<QString> load;
    std::optional<QString> crewAlert;
    std::optional<QString> crewAlertSummary;
    std::optional<QString> fdaBlockedPath;
    // Held by value, so these three types must be complete here, hence their includes above.
    std::optional<AssignmentRow> assignment;
    std::optional<CrewRow> crew;
    std::optional<PaneLabelRow> paneLabel;
    std::optional<QString> takeoverHomeWindowId;
    std::optional<QString> agentKind;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<PaneEntry> read(JsonReader &reader);
    static std::optional<PaneEntry> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    // Compares member by member, with doubles compared exactly and without tolerance.
    bool operator==(const PaneEntry &) const = default;
};
