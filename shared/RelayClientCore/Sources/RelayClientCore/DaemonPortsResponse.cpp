/*
 * Reads a ports report through readLocalServerPort, giving nullopt if the reader noted a failure.
 */
#include "DaemonPortsResponse.h"

std::optional<DaemonPortsResponse> readDaemonPortsResponse(JsonReader &reader)
{
    DaemonPortsResponse r;
    r.lanIp = reader.optionalString("lanIp");
    auto ports = reader.requiredList<LocalServerPort>("ports", readLocalServerPort);
    if (!reader.ok())
        return std::nullopt;
    // Moves the elements out, as the local list is not used again.
    r.ports = QList<LocalServerPort>(std::make_move_iterator(ports.begin()), std::make_move_iterator(ports.end()));
    return r;
}
