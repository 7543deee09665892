/*
 * Makes one in-memory Ed25519 key per object and hands out its raw public half and detached
 * signatures, so a test can check files against a matching key.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <openssl/evp.h>

#include <memory>

// A throw-away Ed25519 key pair for tests: signs files as the release key would.
class TestSigningKey {
public:
    // A failed generation leaves the key null; publicKey() and sign() then return empty arrays.
    TestSigningKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {}

    QByteArray publicKey() const
    {
        unsigned char raw[32];
        size_t size = sizeof(raw);
        if (!m_key || EVP_PKEY_get_raw_public_key(m_key.get(), raw, &size) != 1)
            return {};
        return QByteArray(reinterpret_cast<const char *>(raw), int(size));
    }

    QByteArray sign(const QByteArray &message) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        unsigned char signature[64];
        size_t size = sizeof(signature);
        // Ed25519 hashes internally, so the digest argument stays null and the whole message goes
        // through one EVP_DigestSign call, not incremental updates.
        if (!m_key || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get()) != 1
            || EVP_DigestSign(context.get(), signature, &size, reinterpret_cast<const unsigned char *>(message.constData()),
                              size_t(message.size()))
                != 1)
            return {};
        return QByteArray(reinterpret_cast<const char *>(signature), int(size));
    }

    // Writes "<path>.sig" over the file's current bytes.
    bool signFile(const QString &path) const
    {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        QFile out(path + QStringLiteral(".sig"));
        // An Ed25519 signature is 64 bytes: an empty result from sign() writes 0, so this returns
        // false, though the ".sig" file already exists, truncated.
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(sign(in.readAll())) == 64;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};
