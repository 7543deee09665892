#pragma once

#include "RelayClientPart.h"

#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <optional>

struct RelayPairInit;
struct RelayPairCode;
struct RelayDaemonIdentity;

// Registering this Mac with the account (pairing, replacing an old Mac) and
// recovering a device that lost its approval. Part of RelayClient.
class RelayClientRegistration : public RelayClientPart<RelayClientRegistration> {
public:
    // Throws RelayMacReplacementRequired when the relay lists Macs to replace.
    QCoro::Task<RelayPairInit> pairInit(const QString &machineUUID) const;
    // Returns the new daemon token.
    QCoro::Task<QString> replaceMac(int64_t oldDaemonID, const QString &machineUUID, const QString &machineName,
                                    const std::optional<QString> &password) const;
    QCoro::Task<RelayPairCode> pairCodeInit() const;
    QCoro::Task<RelayDaemonIdentity> daemonIdentity() const;
    QCoro::Task<void> requestDeviceRecovery() const;
    // Returns the reply's "readyAt".
    QCoro::Task<int64_t> confirmDeviceRecovery(const QString &code) const;
    QCoro::Task<void> completeDeviceRecovery() const;

protected:
    RelayClientRegistration() = default;
};
