/*
 * Checks an executable against the detached Ed25519 signature stored beside it as "<path>.sig".
 * Both files are read into memory through the outside file reader with a size limit, then handed
 * to a verifier that holds the public key. An unreadable file, a wrong size or an OpenSSL failure
 * counts as no valid signature.
 */
#include "ReleaseSignature.h"

#include <DaemonProvisionCore/ReleaseKey.h>
#include <Platform/OutsideFileReader.h>

#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>

#include <memory>
#include <optional>

namespace DaemonProvision {

namespace {

std::optional<QByteArray> readRegularFile(const QString &path, qint64 limit)
{
    OutsideFileReader::Result read = OutsideFileReader::readNow(path, limit);
    return read.ok() ? std::optional<QByteArray>(std::move(read.bytes)) : std::nullopt;
}

} // namespace

QString signaturePath(const QString &executablePath) { return executablePath + QStringLiteral(".sig"); }

QByteArray releasePublicKey() { return QByteArray::fromHex(VORLIX_RELEASE_PUBLIC_KEY_HEX); }

SignatureVerifier ed25519Verifier(const QByteArray &rawPublicKey)
{
    return [rawPublicKey](const QByteArray &message, const QByteArray &signature) {
        // Checked before OpenSSL is called; a key of the wrong length makes the verifier refuse
        // every signature.
        if (rawPublicKey.size() != ed25519PublicKeySize || signature.size() != ed25519SignatureSize)
            return false;
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
            EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                        reinterpret_cast<const unsigned char *>(rawPublicKey.constData()),
                                        size_t(rawPublicKey.size())),
            EVP_PKEY_free);
        if (!key)
            return false;
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        // The digest argument is null because Ed25519 does its own hashing. OpenSSL offers it only
        // in one call over the whole message, so the executable must be in memory.
        if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
            return false;
        // Only 1 means a match. Errors can be negative, which would turn into true if the result
        // were used as a bool.
        return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                                size_t(signature.size()),
                                reinterpret_cast<const unsigned char *>(message.constData()),
                                size_t(message.size()))
            == 1;
    };
}

bool hasTrustedReleaseSignature(const QString &path)
{
    // Built on the first call and kept, so the key is decoded from hex once.
    static const SignatureVerifier builtIn = ed25519Verifier(releasePublicKey());
    return hasTrustedReleaseSignature(path, builtIn);
}

bool hasTrustedReleaseSignature(const QString &path, const SignatureVerifier &verify)
{
    const auto signature = readRegularFile(signaturePath(path), ed25519SignatureSize);
    // A short signature file is refused here, before the much larger executable is read.
    if (!signature || signature->size() != ed25519SignatureSize)
        return false;
    const auto bytes = readRegularFile(path, maxSignedExecutableSize);
    if (!bytes)
        return false;
    return verify(*bytes, *signature);
}

} // namespace DaemonProvision
