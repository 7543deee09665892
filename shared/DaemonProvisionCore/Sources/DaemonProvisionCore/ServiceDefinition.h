#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The app's expectations of the daemon's systemd user unit, written by
// `vorlix daemon install-service`: [Service] ExecStart= runs exactly
// "<binary> daemon start", Restart=always keeps it alive, Environment= sets
// VORLIX_HOME and MOSSY_LANTERN_HOME to the home folder, and [Install]
// WantedBy=default.target starts it with the session.
namespace DaemonProvision {

bool plistMatchesInstall(const QString &path, const QString &binaryPath, const QString &vorlixHome);
bool unitTextMatchesInstall(const QString &unitText, const QString &binaryPath, const QString &vorlixHome);

// Splits a unit-file value into words the way systemd does (quotes, backslash
// escapes, "%%" for "%"); none for an unterminated quote.
std::optional<QStringList> unitWords(const QString &value, bool isCommand);

} // namespace DaemonProvision
