#pragma once

#include <QStringList>

// The tool's agent-team command lines, answered by the running daemon:
//   crew create --project P --size N --model M [--task T] [--agent KIND]
//   crew add-worker --crew ID --count N
//   crew registry-list                      the registry as JSON (from its file)
//   crew route -- TEAM TASK [BRIEF]
//   crew complete -- TEAM PANE
//   agent-group create --count N --model KIND [--name NAME]
//   agent-group add --window W --count N --model KIND
// A success prints one line on standard output and exits 0; a refusal
// prints the reason on standard error and exits 1; a malformed command line
// exits 64.
namespace CrewTool {

int crew(const QStringList &arguments);
int agentGroup(const QStringList &arguments);

} // namespace CrewTool
