#pragma once

// An account token shaped as the relay issues one, for tests: header, the
// claims given (a user id by default), signature. Nothing here checks it.

#include <QByteArray>
#include <QString>

namespace TestAccount {

inline QString token(const QByteArray &claims = R"({"user_id":7})")
{
    return QStringLiteral("eyJhbGciOiJub25lIn0.")
           + QString::fromLatin1(claims.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
           + QStringLiteral(".c2ln");
}

} // namespace TestAccount
