// The account's Macs, their listening ports, and relay tunnels.
#include "RelayClient.h"

#include "RelayPath.h"

#include <nlohmann/json.hpp>

namespace {

// Builds the path of an endpoint under one Mac: 7 and "ports" give "/api/daemons/7/ports". The
// tail is inserted without encoding, so it should be a fixed literal, as in the calls below.
QString macPath(int64_t daemonId, const char *tail)
{
    // An id that did not read comes out as 0; never address "/api/daemons/0/...".
    if (daemonId < 1)
        throw RelayError(-1, QStringLiteral("invalid Mac id"));
    // The number is filled in first; it holds no percent sign, so it cannot disturb the second
    // placeholder.
    return QStringLiteral("/api/daemons/%1/%2").arg(daemonId).arg(QLatin1String(tail));
}

}  // namespace

QCoro::Task<QList<RelayDaemon>> RelayClientMacs::fetchDaemons() const
{
    const RelayClient self = client();
    const QByteArray body = co_await self.call("GET", QStringLiteral("/api/daemons"));
    // The reply is a bare list, decoded element by element with readRelayDaemon.
    auto reading = RelayClient::readAside(
        body, [](const QByteArray &bytes) { return RelayClient::decodeList<RelayDaemon>(bytes, readRelayDaemon); });
    co_return co_await reading;
}

QCoro::Task<DaemonPortsResponse> RelayClientMacs::fetchDaemonPorts(int64_t daemonId) const
{
    const RelayClient self = client();
    // A bad id throws here, before a request is made; the exception reaches the caller when it
    // awaits the task.
    const QString path = macPath(daemonId, "ports");
    const QByteArray body = co_await self.call("GET", path);
    // A computer can list thousands of ports: read off the main thread.
    auto reading = RelayClient::readAside(
        body, [](const QByteArray &bytes) { return RelayClient::decode<DaemonPortsResponse>(bytes, readDaemonPortsResponse); });
    co_return co_await reading;
}

QCoro::Task<void> RelayClientMacs::pinLocalServerPort(int64_t daemonId, int64_t port, const QString &label) const
{
    const RelayClient self = client();
    // Checks the id in the same way as fetchDaemonPorts, before the body is built.
    const QString path = macPath(daemonId, "pin-port");
    const QByteArray body = RelayClient::jsonBody({{"port", port}, {"label", label.toStdString()}});
    co_await self.call("POST", path, body);
}

// Asks for a tunnel to a port on the given Mac. Both numbers travel in the body, and the relay's
// reply is the new entry, read with the same function as the elements in listTunnels.
QCoro::Task<TunnelEntry> RelayClientMacs::openTunnel(int64_t daemonId, int64_t localPort) const
{
    const RelayClient self = client();
    const QByteArray body = RelayClient::jsonBody({{"daemonId", daemonId}, {"localPort", localPort}});
    const QByteArray reply = co_await self.call("POST", QStringLiteral("/api/tunnels"), body);
    co_return RelayClient::decode<TunnelEntry>(reply, readTunnelEntry);
}

QCoro::Task<void> RelayClientMacs::closeTunnel(const QString &slug) const
{
    const RelayClient self = client();
    // The slug is encoded as one segment, so it cannot reach a path below or beside the tunnel.
    const QString path = QStringLiteral("/api/tunnels/") + RelayPath::segment(slug);
    // The reply body is ignored; a failure shows only as an exception from the call.
    co_await self.call("DELETE", path);
}

QCoro::Task<QList<TunnelEntry>> RelayClientMacs::listTunnels() const
{
    const RelayClient self = client();
    const QByteArray body = co_await self.call("GET", QStringLiteral("/api/tunnels"));
    auto reading = RelayClient::readAside(
        body, [](const QByteArray &bytes) { return RelayClient::decodeList<TunnelEntry>(bytes, readTunnelEntry); });
    co_return co_await reading;
}
