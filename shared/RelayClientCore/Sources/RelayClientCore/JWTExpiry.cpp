/*
 * Finds the expiry in the token's middle piece and compares it with the given time; whatever
 * cannot be read counts as expired.
 */
#include "JWTExpiry.h"

#include "JWTClaims.h"

#include <nlohmann/json.hpp>

#include <QStringList>

#include <cmath>

namespace JWTExpiry {

bool isExpiredOrInvalid(const QString &token, const QDateTime &now)
{
    const QStringList pieces = token.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (pieces.size() != 3)
        return true;
    const auto claims = JWTClaims::decodePiece(pieces.at(1));
    if (!claims)
        return true;
    const auto it = claims->find("exp");
    if (it == claims->end() || !it->is_number())
        return true;
    const double exp = it->get<double>();
    if (!std::isfinite(exp))
        return true;
    // Milliseconds become seconds: 1000500 gives 1000.5, so an exp of 1000 has passed and 1001 has
    // not.
    const double nowSeconds = double(now.toMSecsSinceEpoch()) / 1000.0;
    return exp <= nowSeconds;
}

} // namespace JWTExpiry
