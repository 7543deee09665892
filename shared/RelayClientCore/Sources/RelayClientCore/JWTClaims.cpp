/*
 * Turns one token piece into its claims by undoing the URL-safe alphabet, restoring the padding,
 * decoding and parsing.
 */
#include "JWTClaims.h"

#include <nlohmann/json.hpp>

#include <QByteArray>

namespace JWTClaims {

std::optional<nlohmann::json> decodePiece(const QString &piece)
{
    QString text = piece;
    text.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    // Six characters, for example, get two padding signs to reach eight.
    while (text.size() % 4 != 0)
        text.append(QLatin1Char('='));
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray &bytes = *decoded;
    // With exceptions off, bad JSON yields a discarded value, which the object check refuses.
    auto json = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!json.is_object())
        return std::nullopt;
    return json;
}

} // namespace JWTClaims
