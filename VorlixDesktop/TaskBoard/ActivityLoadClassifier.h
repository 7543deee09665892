#pragma once

#include "ActivityLoadPhase.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// What a run of "activity summary" means for the page: a summary that reads
// (exit 0), a tool that does not know the command ("Unknown command",
// "Unknown activity subcommand" on its error output), or a failure with the
// tool's own words, else with its exit status.
namespace ActivityLoadClassifier {

ActivityLoadPhase classify(int32_t exitCode, const QByteArray &standardOutput, const QString &standardError);

} // namespace ActivityLoadClassifier
