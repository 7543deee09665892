#pragma once

#include <QSet>
#include <QString>

#include <optional>

// Collects crash reports of the app and the daemon, and main-thread hangs,
// into the crash queue folder ("crashes" in the home folder).
namespace CrashReportManager {

inline constexpr char lastAppCheckKey[] = "com.quindarvel.vorlix-status.crashReport.lastAppCheck";
inline constexpr char lastDaemonCheckKey[] = "com.quindarvel.vorlix-status.crashReport.lastDaemonCheck";
inline constexpr char lastHangReportKey[] = "com.quindarvel.vorlix-status.crashReport.lastHangReport";
inline constexpr double hangReportInterval = 120.0;  // seconds between queued hang records

QSet<QString> appProcessNames();     // "VorlixDesktop", "VorlixStatus"
QSet<QString> daemonProcessNames();  // "vorlix"

// Where crash reports are looked for ($XDG_STATE_HOME/DiagnosticReports).
QString diagnosticReportsFolder();
// home folder + "/crashes"
QString queueFolder();

// Queues one crash record per report of the named processes that is newer
// than this check's previous run, then stores the time this scan started, so
// a report written while it ran is taken by the next one. Does not consult the
// sharing switch: callers do.
void checkAndEnqueue(const QSet<QString> &processNames, const QString &source, const QString &lastCheckKey);

// The app check, then the daemon check, when sharing is on.
void runLaunchChecks();

// Queues a hang record when sharing is on and none was queued in the last
// 120 seconds.
void enqueueHangReport(const std::optional<QString> &sample, qint64 unresponsiveMs);

} // namespace CrashReportManager
