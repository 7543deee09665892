#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>

// The claims object of one token piece (base64url, padding optional). Absent
// when the piece does not decode or is not a JSON object. Signatures are never
// checked here: the relay checks them.
namespace JWTClaims {
std::optional<nlohmann::json> decodePiece(const QString &piece);
}
