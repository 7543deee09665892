#pragma once

// An account token for tests (header, claims with a user id, signature),
// stored as the signed-in account's.

#include <RelayClientCore/RelayAuthTokenStore.h>

#include <QByteArray>
#include <QString>

namespace InboxAccount {

inline QString token(int userId, const QString &nonce = QStringLiteral("a"))
{
    const QByteArray claims = QByteArray(R"({"user_id":)") + QByteArray::number(userId) + R"(,"n":")"
                              + nonce.toUtf8() + R"("})";
    return QStringLiteral("eyJhbGciOiJub25lIn0.")
           + QString::fromLatin1(claims.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
           + QStringLiteral(".c2ln");
}

inline QString signIn(int userId = 7, const QString &nonce = QStringLiteral("a"))
{
    const QString value = token(userId, nonce);
    RelayAuthTokenStore::save(value);
    return value;
}

} // namespace InboxAccount
