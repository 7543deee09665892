#pragma once

#include "CrewInfo.h"
#include "CrewPaneStatus.h"
#include "CrewRegistryList.h"

#include <ControlPlaneCore/PaneEntry.h>
#include <RelayClientCore/TagKey.h>

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <vector>

// This computer's roster from its four sources: the team registry, the
// daemon's live panes (absent when the pane list could not be read), the pane
// status files and each team's router tags. Pure but for the two file
// readers, which run off the GUI thread.
namespace CrewLocalRoster {

struct WorkState {
    QString state;  // "blocked", "idle", "working" or "unknown"
    std::optional<QString> reason;
    bool operator==(const WorkState &) const = default;
};

// The work state of a member with a live pane, from its alert and load.
WorkState workState(const PaneEntry &pane);

// The registry's teams that pass the live-team filter, as entries.
QList<CrewInfo> teamInfos(const CrewRegistryList &registry, const std::optional<QHash<QString, PaneEntry>> &panesById,
                          const QMap<QString, CrewPaneStatus> &statuses,
                          const QMap<QString, QMap<QString, TagKey>> &tagsByTeam);
// The agent groups and loose terminal windows of the panes outside any team, sorted by name.
QList<CrewInfo> groupInfos(const std::vector<PaneEntry> &panes);

// "status-*.json" of the folder by pane id (a later file wins); empty when the folder cannot be listed.
QMap<QString, CrewPaneStatus> loadStatusFiles(const QString &folder);
// The tags of "router-<team>.json" in the folder; empty when missing or malformed.
QMap<QString, TagKey> loadTagByPane(const QString &crewId, const QString &folder);

} // namespace CrewLocalRoster
