#pragma once

#include <WireCore/JsonReader.h>

#include <QString>

#include <optional>

// One agent pane on another Mac, as that Mac's session board lists it.
struct RemoteSessionRow {
    QString paneId;
    std::optional<QString> agent;
    QString project;
    std::optional<QString> role;
    std::optional<QString> crewId;
    std::optional<QString> crewDisplayName;
    std::optional<QString> managerModel;
    std::optional<QString> model;
    std::optional<QString> agentKind;
    std::optional<QString> task;
    std::optional<double> contextPct;
    std::optional<QString> status;
    std::optional<QString> windowId;
    std::optional<QString> takeoverHomeWindowId;
    std::optional<QString> windowName;
    std::optional<QString> windowKind;
    std::optional<bool> soloWindow;
    std::optional<double> groupCreatedAt;
    std::optional<double> lastActivityAt;

    bool operator==(const RemoteSessionRow &) const = default;
};

// Reads with a strict reader: "paneId" and "project" required, the rest optional.
std::optional<RemoteSessionRow> readRemoteSessionRow(JsonReader &reader);
