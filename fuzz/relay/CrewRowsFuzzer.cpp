// Agent teams through the relay as reply bodies: the result of creating a
// team, the board of a computer's session rows ({"board": [...]}), and the
// error body of a refused team action turned into the user's message.
#include "RelayReplies.h"

#include <RelayClientCore/CrewCreateResult.h>
#include <RelayClientCore/RemoteSessionRow.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)RelayReplies::object<CrewCreateResult>(body, readCrewCreateResult);
    (void)RelayReplies::listIn<RemoteSessionRow>(body, "board", readRemoteSessionRow);
    for (const int status : {400, 404, 502})
        (void)RelayClient::crewErrorMessage(status, body);
    return 0;
}
