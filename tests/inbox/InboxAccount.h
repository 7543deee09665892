#pragma once

// An account token for tests (header, claims with a user id, signature),
// stored as the signed-in account's.

#include "support/AccountToken.h"

#include <RelayClientCore/RelayAuthTokenStore.h>

#include <QByteArray>
#include <QString>

namespace InboxAccount {

inline QString token(int userId, const QString &nonce = QStringLiteral("a"))
{
    return TestAccount::token(QByteArray(R"({"user_id":)") + QByteArray::number(userId) + R"(,"n":")"
                              + nonce.toUtf8() + R"("})");
}

inline QString signIn(int userId = 7, const QString &nonce = QStringLiteral("a"))
{
    const QString value = token(userId, nonce);
    RelayAuthTokenStore::save(value);
    return value;
}

} // namespace InboxAccount
