#pragma once

#include "CrewTeam.h"

#include <QString>

#include <vector>

// The agent-team registry on disk: "<home>/crew/registry.json", the object
// {"crews": [...]} that `crew-registry.sh list` prints (each team with
// "crewId", "project", "displayName", "managerPaneId", "managerModel",
// "workerModel", "lifecycle" and "members" [{"paneId", "role", "model"}]).
// Written atomically (0600). Callers serialise their read-modify-writes.
namespace CrewRegistryFile {

QString path();
// The teams on disk; none when the file is missing or does not read.
std::vector<CrewTeam> read();
bool write(const std::vector<CrewTeam> &teams, QString *error);
// The registry as the script prints it ({"crews": []} without a file).
QByteArray listing();

} // namespace CrewRegistryFile
