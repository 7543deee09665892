#pragma once

#include "CrewMember.h"

#include <QList>
#include <QString>

#include <optional>

// One roster entry: an agent team (a manager with workers), an agent group
// (one window of agent panes) or a loose terminal window, told apart by
// `isAgentGroup` and `isLooseWindow` (never both true; both false for a team).
// Groups and windows are identified by their kind word and window id
// ("group:@3").
struct CrewInfo {
    QString crewId;
    QString project;
    std::optional<QString> displayName;
    QString managerPaneId;
    QString managerModel;
    QString lifecycle;
    QList<CrewMember> members;
    bool isAgentGroup = false;
    bool isLooseWindow = false;
    std::optional<QString> windowId;
    std::optional<double> createdAt;       // milliseconds since 1970
    std::optional<double> lastActivityAt;  // a larger value is later
    std::optional<QString> agentGroupKind;

    // The display name when present and not empty, else the project.
    QString shownName() const { return displayName && !displayName->isEmpty() ? *displayName : project; }
    bool isTeam() const { return !isAgentGroup && !isLooseWindow; }

    bool operator==(const CrewInfo &) const = default;
};
