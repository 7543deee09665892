#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

// `vorlix activity summary`: the user's activity over the last fourteen days
// (oldest first, today last) and today, from the daemon's recorded activity
// file (<home>/daemon/activity.json: {"days":[{"date":"YYYY-MM-DD", counters…}]}),
// days without a record counting zero, and whether recording is on (the home
// folder's diagnostics.json "recordActivity"; missing means on).
namespace ActivityCommands {

// The summary document for the recorded file's bytes (none: no file) as of
// `today`; empty with `error` set when the file does not read.
QByteArray summary(const QByteArray *recorded, bool recordingEnabled, const QDate &today, QString *error);

// Whether the user lets activity be recorded: "recordActivity" of the home
// folder's diagnostics.json, off for false or the number 0, on otherwise and
// when the file or the key is missing.
bool recordingEnabledNow();

// The tool's entry: prints the summary, or the reason it cannot; exit status.
int run(const QStringList &arguments);

} // namespace ActivityCommands
