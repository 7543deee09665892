// The account token's claims: the bytes as a token (three dot-separated
// base64url pieces, or anything else), its expiry against a fixed time and the
// user id it names; and the bytes as one piece of a token.
#include <RelayClientCore/JWTClaims.h>
#include <RelayClientCore/JWTExpiry.h>
#include <RelayClientCore/RelayAuthTokenStore.h>

#include <nlohmann/json.hpp>

#include <QDateTime>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString token = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    (void)JWTExpiry::isExpiredOrInvalid(token, now);
    (void)RelayAuthTokenStore::userID(token);
    // A piece's claims are an object whenever there are any.
    if (const auto claims = JWTClaims::decodePiece(token); claims && !claims->is_object())
        std::abort();
    return 0;
}
