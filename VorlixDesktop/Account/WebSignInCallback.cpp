/*
 * Looks up one query item by exact, case-sensitive name; the first match wins, even when empty.
 */
#include "WebSignInCallback.h"

namespace WebSignInCallback {

std::optional<QString> queryValue(const QUrlQuery &query, const QString &name)
{
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        if (item.first == name)
            return item.second;
    }
    return std::nullopt;
}

} // namespace WebSignInCallback
