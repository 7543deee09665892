// The relay's replies to signing in, registering this computer and enrolling
// this device, read as the relay client reads them: a sign-in's token and
// account, the account alone, a pairing's token and short code, the daemon's
// identity, a replaced computer's daemon token, a recovery's "readyAt", the
// computers a refused pairing lists to replace, an enrolment's approval, and
// the wait a refused enrolment asks for. The input is the reply body; for the
// wait it is also read as a first line "Retry-After: <value>" and the body
// after it.
#include "RelayReplies.h"

#include <RelayClientCore/EnrollmentWireResult.h>
#include <RelayClientCore/RelayDaemonIdentity.h>
#include <RelayClientCore/RelayMacRecoveryCandidate.h>
#include <RelayClientCore/RelayPairCode.h>
#include <RelayClientCore/RelayPairInit.h>
#include <RelayClientCore/RelayResponse.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)RelayReplies::object<RelayClient::AuthReply>(body, &RelayClient::readAuthReply);
    (void)RelayReplies::object<RelayClient::Account>(body, &RelayClient::readAccount);
    (void)RelayReplies::object<RelayPairInit>(body, &RelayClient::readPairInit);
    (void)RelayReplies::object<RelayPairCode>(body, &RelayClient::readPairCode);
    (void)RelayReplies::object<RelayDaemonIdentity>(body, &RelayClient::readIdentity);
    (void)RelayReplies::object<QString>(body, &RelayClient::readDaemonToken);
    (void)RelayReplies::object<int64_t>(body, &RelayClient::readReadyAt);
    (void)RelayReplies::object<EnrollmentWireResult>(body, &EnrollmentWireResult::read);

    RelayResponse refused;
    refused.isHttp = true;
    refused.status = 403;
    refused.body = body;
    (void)RelayClient::replacementCandidates(refused);
    refused.status = 429;
    (void)RelayClient::retryAfterSeconds(refused);
    const qsizetype lineEnd = body.indexOf('\n');
    const QByteArray prefix("Retry-After: ");
    if (lineEnd >= 0 && body.startsWith(prefix)) {
        refused.headers = {{QByteArray("Retry-After"), body.mid(prefix.size(), lineEnd - prefix.size())}};
        refused.body = body.mid(lineEnd + 1);
        (void)RelayClient::retryAfterSeconds(refused);
    }
    return 0;
}
