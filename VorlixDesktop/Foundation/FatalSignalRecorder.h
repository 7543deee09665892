#pragma once

#include <QString>

// Leaves a crash report behind when the app dies of a fatal signal (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS), so the crash check of the
// next start queues it. The report has the two-part form the check reads (a
// header line, then the body): the signal, and the crashed thread's frames
// as image and offset. Written from the signal handler itself: no allocation,
// no lock, only async-signal-safe calls; the process then dies of the signal
// as it would have.
namespace FatalSignalRecorder {

// Arms the handlers once (later calls do nothing). Reports go into
// `reportsFolder` as "<processName>-<ms since 1970>-<pid>.ips" (0600).
void install(const QString &reportsFolder, const QString &processName);
// Where this instance's reports go: the crash check's folder, or, in an
// isolated instance, "logs/DiagnosticReports" under its own home.
QString reportsFolder();
// That folder and this executable's file name.
void install();

} // namespace FatalSignalRecorder
