#pragma once

#include <QProcessEnvironment>
#include <QStringList>

// The environment children get: colour suppression removed, a capable TERM and
// true colour announced, then adapted to the current instance.
namespace TerminalEnvironment {

inline const QStringList colorSuppressionKeys{QStringLiteral("NO_COLOR"), QStringLiteral("FORCE_COLOR")};

QProcessEnvironment sanitized(const QProcessEnvironment &base);
// The same for KEY=VALUE entries, keeping their order.
QStringList sanitizedArray(const QStringList &base);

// The environment for a child process started now: this process's environment,
// sanitized, then adapted by DesktopIsolation::childEnvironment. KEY=VALUE
// entries for ProcessRequest::environment.
QStringList forChildProcess();
QProcessEnvironment forChildProcessEnvironment();

} // namespace TerminalEnvironment
