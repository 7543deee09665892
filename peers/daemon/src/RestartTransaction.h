#pragma once

#include <QString>

// The script printed by `vorlix daemon restart-transaction`: restarts the
// daemon on the executable now at `daemonBin` and, when that daemon does not
// come up and answer, puts `previousBin` back and restarts that one.
namespace RestartTransaction {

extern const char *const kMarker;  // "vorlix daemon restart transaction"

QString script(const QString &daemonBin, const QString &previousBin);
QString shellQuoted(const QString &text);

} // namespace RestartTransaction
