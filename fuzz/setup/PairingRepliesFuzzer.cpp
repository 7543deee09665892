// The relay's replies to pairing with the phone by QR code ("pair-qr-init",
// its refusal and "pair-qr-status"), the relay's two date forms (a pairing
// code's expiry, a computer's last sighting) and the Google token endpoint's
// reply, each read from the whole input.
//
// Checked besides the sanitizers: a refusal's wait is never below 0; a
// pairing code's expiry always comes out as a valid time.
#include <Account/GoogleSignInCoordinator.h>
#include <Setup/PairQRErrorBody.h>
#include <Setup/PairQRFlow.h>
#include <Setup/QrStatusResp.h>
#include <Setup/Resp.h>
#include <Supervision/RelayHealth.h>

#include <QDateTime>
#include <QTimeZone>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)PairQRLogic::Resp::decode(body);
    (void)PairQRLogic::QrStatusResp::decode(body);
    (void)PairQRLogic::PairQRErrorBody::decode(body);
    if (PairQRLogic::PairQRErrorBody::retryAfterSeconds(body) < 0)
        std::abort();
    const QString text = QString::fromUtf8(body);
    static const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    if (!PairQRFlow::parseRelayDate(text, now).isValid())
        std::abort();
    (void)RelayHealth::parseRelayDate(text);
    (void)GoogleSignInCoordinator::idTokenOf(body);
    return 0;
}
