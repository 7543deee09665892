#pragma once

#include <QDateTime>
#include <QString>

namespace JWTExpiry {
// True when the token cannot be read (not three dot-separated pieces, claims
// not a JSON object, no numeric "exp") or its "exp" is at or before `now`.
bool isExpiredOrInvalid(const QString &token, const QDateTime &now);
}
