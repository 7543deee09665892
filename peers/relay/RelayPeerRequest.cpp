/*
 * Decodes a recorded request on demand, leaving the stored bytes as they arrived. Both query
 * lookups walk the list that queryItems() builds anew at each call, so they share its decoding
 * rules.
 */
#include "RelayPeerRequest.h"

#include <nlohmann/json.hpp>

#include <QUrl>

namespace {
QString decodeQueryPart(const QByteArray &part)
{
    QByteArray text = part;
    // Plus signs go first: "a+b%2Bc" becomes "a b+c", while the other order would turn the encoded
    // plus into a space too.
    text.replace('+', ' ');
    return QUrl::fromPercentEncoding(text);
}
} // namespace

QString RelayPeerRequest::path() const { return QUrl::fromPercentEncoding(encodedPath); }

QByteArray RelayPeerRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool RelayPeerRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QList<QPair<QString, QString>> RelayPeerRequest::queryItems() const
{
    QList<QPair<QString, QString>> items;
    // Splitting empty text gives one empty part, so without this "/x?" would report an item with
    // an empty key.
    if (!hasQuery || encodedQuery.isEmpty())
        return items;
    for (const QByteArray &pair : encodedQuery.split('&')) {
        // The first "=" divides: "a=b=c" is key "a" with value "b=c".
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0)
            items.append({decodeQueryPart(pair), QString()});
        else
            items.append({decodeQueryPart(pair.left(eq)), decodeQueryPart(pair.mid(eq + 1))});
    }
    return items;
}

QString RelayPeerRequest::queryValue(const QString &key) const
{
    for (const auto &item : queryItems()) {
        if (item.first == key)
            return item.second;
    }
    return {};
}

bool RelayPeerRequest::hasQueryItem(const QString &key) const
{
    for (const auto &item : queryItems()) {
        if (item.first == key)
            return true;
    }
    return false;
}

nlohmann::json RelayPeerRequest::json() const
{
    return nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
}
