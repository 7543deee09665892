#pragma once

#include <QString>

// Random values of the web sign-ins, from the system's secure generator.
namespace WebSignInRandom {

// `byteCount` random bytes as URL-safe base64 without padding.
QString urlSafeToken(int byteCount);
// 24 bytes: 32 characters.
QString state();
// 32 bytes: 43 characters of [A-Za-z0-9_-].
QString pkceVerifier();
// The S256 challenge of a verifier (43 characters).
QString pkceChallenge(const QString &verifier);

} // namespace WebSignInRandom
