#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// `vorlix daemon pair` and `vorlix daemon apply-qr-token`: they give this
// daemon its relay credential, the "DAEMON_TOKEN=" line of <home>/daemon/.env
// (0600), with the relay lines for the given relay. Secrets come from the
// environment, never the command line: the pairing code from
// VORLIX_PAIRING_CODE, the daemon token from VORLIX_DAEMON_TOKEN.
namespace PairingCommands {

inline constexpr char pairingCodeVariable[] = "VORLIX_PAIRING_CODE";
inline constexpr char daemonTokenVariable[] = "VORLIX_DAEMON_TOKEN";

// `daemon pair --relay-url URL [--force]`: redeems the code at the relay
// (POST <relay>/api/daemons/pair {"code"} → {"daemon_token"}) and stores the token.
int pair(const QStringList &arguments);
// `daemon apply-qr-token --relay-url URL [--force]`: stores the token as given.
int applyQrToken(const QStringList &arguments);

// The stored daemon token, when there is a non-empty one.
std::optional<QString> storedDaemonToken();

} // namespace PairingCommands
