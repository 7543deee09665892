#pragma once

#include <QString>

// The systemd user unit that runs the daemon of one home folder: it starts
// `<binary> daemon start`, restarts it whenever it ends, and passes the home
// folder as VORLIX_HOME and MOSSY_LANTERN_HOME, and tmux's socket folder as
// TMUX_TMPDIR when one is set (the service does not see the session's
// variables, and the daemon finds the user's tmux servers there). It starts
// only while `requiredPath` (the tool's library, which the package installs)
// is there: once the package is gone the unit does nothing at login.
namespace SystemdUnit {

QString text(const QString &binaryPath, const QString &vorlixHome, const QString &tokenFile,
             const QString &tmuxSocketFolder = {}, const QString &requiredPath = {});

// One word of a unit file's command line or assignment, quoted when needed.
QString quoted(const QString &word, bool isCommand);

} // namespace SystemdUnit
