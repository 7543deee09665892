#pragma once

#include <QString>

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>

// The exit-reason lines of the diagnostic log. `signalLine` and
// `writeSignalName` run inside signal handlers: they only touch the caller's
// buffer and the stack, allocate nothing and take no lock.
namespace ExitReasonCore {

// The signals whose delivery is recorded, in the order they are armed.
inline constexpr std::array<int, 4> handledSignals{SIGTERM, SIGINT, SIGHUP, SIGQUIT};

inline constexpr char signalPrefix[] = "EXIT-REASON kind=signal";

// The name of a signal by this platform's numbering ("SIGUSR1" is 10 on Linux);
// any signal not in the table is "SIG" followed by its number.
QString signalName(int signo);

// The same name written into `out` (signal-safe). Returns the bytes written,
// never more than `capacity`; the text is not NUL-terminated.
std::ptrdiff_t writeSignalName(char *out, std::ptrdiff_t capacity, int signo);

// One signal line, ending in a line feed, written into `buffer`. Bytes beyond
// `capacity` are dropped; a cut line still ends in a line feed. Empty paths
// (first byte NUL, or null) are written as "?". Returns the bytes written.
std::ptrdiff_t signalLine(char *buffer, std::ptrdiff_t capacity, int32_t signo, int32_t pid,
                          int32_t senderPid, const char *senderPath, int32_t senderParentPid,
                          const char *senderParentPath);

// "EXIT-REASON kind=<kind> pid=<pid> uptime_s=<seconds> detail=<detail>", no line feed.
QString terminateLine(const QString &kind, int32_t pid, std::ptrdiff_t uptimeSeconds, const QString &detail);

// "EXIT-REASON recorder armed signals=SIGTERM,SIGINT,SIGHUP,SIGQUIT fd=<fd>".
QString armedLine(int32_t logFD);

} // namespace ExitReasonCore
