/*
 * Turns random bytes, and the SHA-256 digest of a verifier, into text that fits in a URL through
 * one shared encoder.
 */
#include "WebSignInRandom.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

namespace WebSignInRandom {

namespace {
QString encode(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
} // namespace

QString urlSafeToken(int byteCount)
{
    // The buffer starts with indeterminate contents, so the loop has to set every position.
    QByteArray bytes(byteCount, Qt::Uninitialized);
    // QRandomGenerator::system() reads the kernel's secure generator.
    for (int i = 0; i < byteCount; ++i)
        bytes[i] = char(QRandomGenerator::system()->bounded(256));
    return encode(bytes);
}

QString state() { return urlSafeToken(24); }
QString pkceVerifier() { return urlSafeToken(32); }

QString pkceChallenge(const QString &verifier)
{
    // hash() returns 32 raw bytes, not hex digits.
    return encode(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

} // namespace WebSignInRandom
