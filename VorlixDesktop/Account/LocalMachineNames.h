#pragma once

#include <RelayClientCore/RelayDaemon.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// How this computer is recognised among the account's Macs: by its names,
// compared case- and accent-insensitively without a trailing ".local".
namespace LocalMachineNames {

// Folded, trimmed, without ".local".
QString normalized(const QString &name);
// The given host name, then this computer's other names; trimmed, without
// blanks, loopback names or duplicates (by normalised form).
QStringList localIdentityCandidates(const QString &primaryHostName);
// Candidates from an explicit list of names (the first is the primary).
QStringList candidatesFrom(const QStringList &names);

struct Resolution {
    std::optional<int64_t> localId;
    QList<RelayDaemon> daemons;  // this computer's records first
};
Resolution resolveLocal(const QList<RelayDaemon> &daemons, const QStringList &localIdentities);

// This computer's host name ("This Mac" when the system gives none).
QString localHostName();

} // namespace LocalMachineNames
