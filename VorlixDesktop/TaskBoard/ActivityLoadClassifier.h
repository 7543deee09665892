#pragma once

#include <Foundation/LoadState.h>

#include <QByteArray>
#include <QString>

#include <cstdint>

// What a run of "activity summary" means for the page: a summary that reads
// (exit 0, loaded), a tool that does not know the command ("Unknown command",
// "Unknown activity subcommand" on its error output: unavailable, with
// commandUnavailableKey), or a failure with the tool's own words, else with
// its exit status.
namespace ActivityLoadClassifier {

inline constexpr const char *commandUnavailableKey = "taskboard.activity.command_unavailable";
inline constexpr const char *daemonNotInstalledKey = "taskboard.activity.daemon_not_installed";

LoadState classify(int32_t exitCode, const QByteArray &standardOutput, const QString &standardError);

} // namespace ActivityLoadClassifier
