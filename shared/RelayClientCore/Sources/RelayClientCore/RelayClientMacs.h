#pragma once

#include "RelayClientPart.h"

#include <RelayClientCore/DaemonPortsResponse.h>
#include <RelayClientCore/RelayDaemon.h>
#include <RelayClientCore/TunnelEntry.h>

#include <QList>
#include <QString>

#include <QCoroTask>

#include <cstdint>

// The account's Macs, their listening ports, and relay tunnels. Part of
// RelayClient.
class RelayClientMacs : public RelayClientPart<RelayClientMacs> {
public:
    QCoro::Task<QList<RelayDaemon>> fetchDaemons() const;
    // Per-Mac calls refuse an id below 1 (an unreadable id reads as 0).
    QCoro::Task<DaemonPortsResponse> fetchDaemonPorts(int64_t daemonId) const;
    QCoro::Task<void> pinLocalServerPort(int64_t daemonId, int64_t port, const QString &label) const;
    QCoro::Task<TunnelEntry> openTunnel(int64_t daemonId, int64_t localPort) const;
    QCoro::Task<void> closeTunnel(const QString &slug) const;
    QCoro::Task<QList<TunnelEntry>> listTunnels() const;

protected:
    RelayClientMacs() = default;
};
