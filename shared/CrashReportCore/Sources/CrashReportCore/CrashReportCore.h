#pragma once

#include <CrashReportCore/CrashQueueError.h>
#include <CrashReportCore/DiagnosticReportRef.h>

#include <nlohmann/json_fwd.hpp>

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// Turns crash reports and main-thread samples into small JSON records and
// writes them into a queue folder. Stateless; safe on any thread.
namespace CrashReportCore {

// Reports ("*.ips") in `directory` of the named processes, modified strictly
// after `since`, oldest first (equal times keep the folder's listing order).
// A missing or unreadable folder gives none.
std::vector<DiagnosticReportRef> scanForNewIPSFiles(const QString &directory, const QSet<QString> &processNames,
                                                    const std::optional<QDateTime> &since);

// A report's two JSON objects: the header line and the body after it.
std::optional<std::pair<nlohmann::json, nlohmann::json>> parseIPS(const QString &path);

// The crash record of one report, or none when it no longer parses.
std::optional<nlohmann::json> buildCrashRecord(const DiagnosticReportRef &report, const QString &source,
                                               const QString &appVersion);

// The crashed thread's first frames, its later app frames and one other
// thread's app frames, as "    at image`symbol (file:line)" lines.
QStringList buildFrameLines(const nlohmann::json &body, const QString &processName);

// Replaces the user's home folder with "~" and other users' home folders
// ("/Users/<name>", "/home/<name>") with "<redacted>".
QString scrubPath(const QString &text);

// The record of a main-thread hang, from the sampler's text (none when
// sampling failed).
nlohmann::json buildHangRecord(const std::optional<QString> &sample, const QString &appVersion,
                               const QString &appBuild, qint64 unresponsiveMs);

// The main thread's innermost frames in a sample ("image`symbol"), innermost
// first, plus the app's own innermost frame; never empty.
QStringList sanitizedMainThreadLeafFrames(const std::optional<QString> &sample);

// Writes `record` as "<ms since 1970>-<random 6 digits>.json" into `crashDir`.
// Throws CrashQueueError on any failure.
void enqueueCrashRecord(const nlohmann::json &record, const QString &crashDir);

// The operating system's version text put into every record.
QString osVersion();

} // namespace CrashReportCore
