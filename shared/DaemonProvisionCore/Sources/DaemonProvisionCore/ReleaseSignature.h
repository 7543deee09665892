#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Whether a daemon executable is a trusted release build: a detached Ed25519
// signature over its exact bytes, kept beside it as "<executable>.sig",
// verifies against the release public key built into the app.
namespace DaemonProvision {

// Checks `signature` over `message`; the one seam of the trust check.
using SignatureVerifier = std::function<bool(const QByteArray &message, const QByteArray &signature)>;

inline constexpr qsizetype ed25519SignatureSize = 64;
inline constexpr qsizetype ed25519PublicKeySize = 32;
// Executables larger than this are not read into memory for checking.
inline constexpr qint64 maxSignedExecutableSize = qint64(512) * 1024 * 1024;

QString signaturePath(const QString &executablePath);
// The raw 32-byte public key the app trusts.
QByteArray releasePublicKey();
// A verifier over a raw 32-byte Ed25519 public key (false for a bad key).
SignatureVerifier ed25519Verifier(const QByteArray &rawPublicKey);

bool hasTrustedReleaseSignature(const QString &path);
bool hasTrustedReleaseSignature(const QString &path, const SignatureVerifier &verify);

} // namespace DaemonProvision
