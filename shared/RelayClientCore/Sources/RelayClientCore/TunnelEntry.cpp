/*
 * Moves a tunnel record between JSON and its struct, and filters the address offered for opening.
 */
#include "TunnelEntry.h"

#include <nlohmann/json.hpp>

std::optional<QUrl> TunnelEntry::openURL() const
{
    // An authUrl that is present but unusable gives no result, with no fallback to url. StrictMode
    // rejects malformed text instead of correcting it.
    const QUrl u(authUrl ? *authUrl : url, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        return std::nullopt;
    const QString scheme = u.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return u;
}

nlohmann::json TunnelEntry::toJson() const
{
    nlohmann::json o = {{"slug", slug.toStdString()}, {"url", url.toStdString()}};
    if (authUrl)
        o["authUrl"] = authUrl->toStdString();
    if (expiresAt)
        o["expiresAt"] = expiresAt->toStdString();
    return o;
}

std::optional<TunnelEntry> readTunnelEntry(JsonReader &reader)
{
    TunnelEntry t;
    t.slug = reader.requiredString("slug");
    t.url = reader.requiredString("url");
    t.authUrl = reader.optionalString("authUrl");
    t.expiresAt = reader.optionalString("expiresAt");
    // One check after the four reads covers a failure in either required field.
    if (!reader.ok())
        return std::nullopt;
    return t;
}
