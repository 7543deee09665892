#pragma once

#include "RelayClientPart.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <optional>

class JsonReader;
struct RelayPairInit;
struct RelayPairCode;
struct RelayDaemonIdentity;
struct RelayMacRecoveryCandidate;
struct RelayResponse;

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

    // The replies, read as the calls above read them.
    static std::optional<RelayPairInit> readPairInit(JsonReader &reader);
    static std::optional<RelayPairCode> readPairCode(JsonReader &reader);
    static std::optional<RelayDaemonIdentity> readIdentity(JsonReader &reader);
    // replaceMac's "daemon_token"; confirmDeviceRecovery's "readyAt".
    static std::optional<QString> readDaemonToken(JsonReader &reader);
    static std::optional<int64_t> readReadyAt(JsonReader &reader);
    // The computers a 403 "phone_pairing_required" refusal of pairInit lists
    // to replace; none when it lists none or does not read.
    static QList<RelayMacRecoveryCandidate> replacementCandidates(const RelayResponse &response);

protected:
    RelayClientRegistration() = default;
};
