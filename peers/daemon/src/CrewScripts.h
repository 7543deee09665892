#pragma once

#include <QString>

// The agent-team scripts the daemon installs in "<home>/crew/bin" when it
// starts: "crew-registry.sh list" prints the team registry, and
// "crew-router.sh route <team> <task> [brief]" and "crew-router.sh complete
// <team> <pane>" route a task to a team and mark a pane's task done. Both are
// thin front ends of the tool: $VORLIX_CREW_IMPL_BIN when it names an
// executable, else the daemon's own binary. Every value goes to the tool as
// an argument after "--", never through a shell, so one starting with "-" is
// never read as an option.
namespace CrewScripts {

QString registryScript(const QString &fallbackBinary);
QString routerScript(const QString &fallbackBinary);
// Writes both (0755, folder 0700) unless they already hold this text; false
// with the reason when they cannot be written.
bool install(const QString &fallbackBinary, QString *error);

} // namespace CrewScripts
