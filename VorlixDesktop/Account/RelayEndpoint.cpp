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
    if (m_kind == Kind::Custom && customBaseProblem(base))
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
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::optional<QString> RelayEndpoint::customBaseProblem(const QString &text)
{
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
