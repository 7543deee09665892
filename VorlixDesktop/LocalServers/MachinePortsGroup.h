#pragma once

#include <RelayClientCore/LocalServerPort.h>
#include <Foundation/LoadState.h>

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// One computer of the account with its listening ports and how loading them
// went. The local fallback's single group ("This computer") has id 0 and no
// name of the relay's: it is named when shown, in the language of the moment.
struct MachinePortsGroup {
    int64_t daemonId = 0;
    // The relay's display name of the computer; empty in the local fallback.
    QString machineName;
    std::optional<QString> lanIp;
    bool isOnline = false;
    bool isLocal = false;
    QList<LocalServerPort> ports;
    // Loading, loaded, empty or failed (with its failure, when one is known).
    LoadState state = LoadState::loading();

    // The name to show: the relay's, or "This computer" worded now.
    QString name() const;
    // The ports of each origin, in the order of `ports`.
    QList<LocalServerPort> pinned() const;
    QList<LocalServerPort> discovered() const;

    bool operator==(const MachinePortsGroup &) const = default;
};
