#pragma once

#include <QString>

// Where the daemon keeps its files: everything lives under the home folder
// ($VORLIX_HOME, else $MOSSY_LANTERN_HOME, else ~/.vorlix).
namespace DaemonPaths {

QString home();
// Why the home folder cannot be used (empty, or not an absolute path); empty when it can.
QString homeProblem();
QString daemonFolder();      // <home>/daemon (0700)
QString controlSocket();     // <home>/daemon/control.sock (0600)
QString tmuxSocket();        // <home>/daemon/tmux.sock: the private tmux server
QString tmuxSourceFile();    // <home>/daemon/tmux-source.json: which tmux server is mirrored (0600)
QString windowSizeFile();    // <home>/daemon/window-size.json: the user's windows to give their size option back (0600)
QString pidFile();           // <home>/daemon/daemon.pid, locked while the daemon runs
QString supervisorPidFile(); // <home>/daemon/supervisor.pid (fallback supervisor)
QString imagesFolder();      // <home>/daemon/images (0700): images delivered to panes
QString logFile();           // <home>/daemon/daemon.log (fallback supervisor output)
QString toolLogFile();       // <home>/daemon/tool.log: one line per tool command run (0600)
QString controlTokenFile();  // <home>/daemon/control-token.env (0600), read by the service unit
QString relayLinkFile();     // <home>/daemon/relay-link.json: the relay link relay-status reports
QString activityFile();      // <home>/daemon/activity.json: the recorded activity, one record per day
QString diagnosticsFile();   // <home>/diagnostics.json: the privacy switches ("recordActivity")
QString installedBinary();   // <home>/bin/vorlix
QString crewFolder();        // <home>/crew: the agent-team registry, pane status and router files
QString crewBinFolder();     // <home>/crew/bin: the agent-team scripts

} // namespace DaemonPaths
