#pragma once

#include <Account/RelayFailure.h>
#include <RelayClientCore/LocalServerPort.h>

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// One computer of the account with its listening ports and how loading them
// went. The local fallback's single group ("This computer") has id 0.
struct MachinePortsGroup {
    enum class State { Loading, Loaded, Empty, Failed };

    int64_t daemonId = 0;
    QString machineName;
    std::optional<QString> lanIp;
    bool isOnline = false;
    bool isLocal = false;
    QList<LocalServerPort> ports;
    State state = State::Loading;
    RelayFailure failure;  // State::Failed only

    // The ports of each origin, in the order of `ports`.
    QList<LocalServerPort> pinned() const;
    QList<LocalServerPort> discovered() const;

    bool operator==(const MachinePortsGroup &) const = default;
};
