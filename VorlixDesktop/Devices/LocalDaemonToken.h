#pragma once

#include <QString>

#include <optional>

// This computer's daemon token, the credential with which it answers for the
// account's device requests: the "DAEMON_TOKEN=" line of "daemon/.env" under
// the home folder, read afresh on every call. The file holds plain lines, so
// the token is the rest of its line exactly as written, quotes included; only
// blanks around it are dropped. A line without a value means this computer is
// not paired: no token.
namespace LocalDaemonToken {

inline constexpr char linePrefix[] = "DAEMON_TOKEN=";

// The token in the text of the file: the first line (lines end at any line
// break; empty lines are skipped) that starts with the prefix, no leading
// blank allowed, its rest trimmed of tabs and space separators. None when no
// line has it or its value is empty.
std::optional<QString> parse(const QString &envText);

// "<home>/daemon/.env", the home as VorlixIdentity resolves it.
QString filePath();
// The token of that file; none when it is missing, unreadable or not UTF-8.
std::optional<QString> read();

} // namespace LocalDaemonToken
