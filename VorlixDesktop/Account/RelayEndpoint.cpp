/*
 * Turns a relay choice into the address clients use, and judges custom addresses. The raw text
 * from baseURLString feeds both baseURL, which checks it and may fall back to the global relay,
 * and host, which reports the text's own host without that check. customBaseProblem holds the
 * strict rule, and clientsUseAsGiven widens it for plain http on a local network.
 */
#include "RelayEndpoint.h"

#include "AccountBuildSettings.h"

#include <Foundation/LanguageManager.h>
#include <QHostAddress>

QString RelayEndpoint::label() const
{
    switch (m_kind) {
    case Kind::Custom:
        return QStringLiteral("custom");
    case Kind::Global:
        return QStringLiteral("global");
    case Kind::China:
        return QStringLiteral("china");
    }
    return QStringLiteral("global");
}

// The match is exact and case-sensitive; an unknown label gives none rather than a default, so the
// caller must choose one.
std::optional<RelayEndpoint::Kind> RelayEndpoint::kindFromLabel(const QString &label)
{
    if (label == QLatin1String("custom"))
        return Kind::Custom;
    if (label == QLatin1String("global"))
        return Kind::Global;
    if (label == QLatin1String("china"))
        return Kind::China;
    return std::nullopt;
}

QString RelayEndpoint::baseURLString() const
{
    switch (m_kind) {
    case Kind::Global:
        return AccountBuildSettings::relayGlobalBase();
    case Kind::China:
        return AccountBuildSettings::relayChinaBase();
    case Kind::Custom:
        break;
    }
    QString text = m_customText;
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QUrl RelayEndpoint::baseURL() const
{
    const QString base = baseURLString();
    // Text that fails the check, such as plain http to a public host, yields the global base
    // instead of an error.
    if (m_kind == Kind::Custom && !clientsUseAsGiven(base))
        return QUrl(AccountBuildSettings::relayGlobalBase());
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return QUrl(AccountBuildSettings::relayGlobalBase());
    return url;
}

QString RelayEndpoint::host() const
{
    return hostOf(baseURLString());
}

QString RelayEndpoint::hostOf(const QString &base)
{
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return base;
    return url.host();
}

bool RelayEndpoint::isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // A name does not parse as an address and leaves this null, so any name but localhost counts
    // as remote; no lookup is made.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool RelayEndpoint::clientsUseAsGiven(const QString &base)
{
    if (!customBaseProblem(base))
        return true;
    // A LAN relay over plain http (the daemon's ".env" may name one, and the
    // daemon talks to it) is used as it is shown.
    const QUrl url(base, QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
        && isLocalNetworkHost(url.host()) && !customBaseProblem(QStringLiteral("https://") + url.authority());
}

bool RelayEndpoint::isLocalNetworkHost(const QString &host)
{
    // Null means the text is a name: names are judged by their form, addresses by their range.
    const QHostAddress address(host);
    if (address.isNull()) {
        // Names that only a local network resolves.
        const QString name = host.toLower();
        if (name.isEmpty())
            return false;
        if (!name.contains(QLatin1Char('.')))
            return true;
        for (const char *suffix : {".local", ".lan", ".home.arpa", ".internal"}) {
            if (name.endsWith(QLatin1String(suffix)))
                return true;
        }
        return false;
    }
    if (address.isLinkLocal() || address.isUniqueLocalUnicast())
        return true;
    for (const char *subnet : {"10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16"}) {
        if (address.isInSubnet(QHostAddress::parseSubnet(QLatin1String(subnet))))
            return true;
    }
    return false;
}

std::optional<QString> RelayEndpoint::customBaseProblem(const QString &text)
{
    // Runs on the raw text, before parsing. Format characters count too, since they are invisible
    // and would let two different addresses look alike.
    for (const QChar c : text) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph || category == QChar::Other_Format)
            return LanguageManager::text(QStringLiteral("relay.error.control_characters"));
    }
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return LanguageManager::text(QStringLiteral("relay.error.not_http"));
    if (scheme == QLatin1String("http") && !isLoopbackHost(url.host()))
        return LanguageManager::text(QStringLiteral("relay.error.remote_needs_https"));
    return std::nullopt;
}
