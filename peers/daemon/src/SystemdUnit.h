#pragma once

#include <QString>

// The systemd user unit that runs the daemon of one home folder: it starts
// `<binary> daemon start`, restarts it whenever it ends, and passes the home
// folder as VORLIX_HOME and MOSSY_LANTERN_HOME.
namespace SystemdUnit {

QString text(const QString &binaryPath, const QString &vorlixHome, const QString &tokenFile);

// One word of a unit file's command line or assignment, quoted when needed.
QString quoted(const QString &word, bool isCommand);

} // namespace SystemdUnit
