#pragma once

#include "CrewInfo.h"

#include <RelayClientCore/RemoteSessionRow.h>

#include <QList>

// Another computer's roster from the relay's pane rows: the agent teams
// (rows with a team id, sorted by id) and the agent groups and loose terminal
// windows (the other rows, by window, sorted by name).
namespace CrewRemoteRoster {

QList<CrewInfo> crewInfos(const QList<RemoteSessionRow> &rows);
QList<CrewInfo> groupInfos(const QList<RemoteSessionRow> &rows);

} // namespace CrewRemoteRoster
