// The relay's records of the account's computers as reply bodies: the
// computer list, the recovery candidates of a pairing refusal, a computer's
// listening ports and its tunnels (one, or the list).
#include "RelayReplies.h"

#include <RelayClientCore/DaemonPortsResponse.h>
#include <RelayClientCore/RelayDaemon.h>
#include <RelayClientCore/RelayMacRecoveryCandidate.h>
#include <RelayClientCore/TunnelEntry.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)RelayReplies::list<RelayDaemon>(body, readRelayDaemon);
    (void)RelayReplies::listIn<RelayMacRecoveryCandidate>(body, "recovery_candidates", &RelayMacRecoveryCandidate::read);
    (void)RelayReplies::object<DaemonPortsResponse>(body, readDaemonPortsResponse);
    (void)RelayReplies::object<TunnelEntry>(body, readTunnelEntry);
    (void)RelayReplies::list<TunnelEntry>(body, readTunnelEntry);
    return 0;
}
