#include "AccountBuildSettings.h"

#include <QtGlobal>

namespace {

QString setting(const char *name, const char *builtIn)
{
    const QString fromEnv = qEnvironmentVariable(name);
    if (!fromEnv.isEmpty())
        return fromEnv;
    QString value = QString::fromUtf8(builtIn);
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}

} // namespace

namespace AccountBuildSettings {

QString relayGlobalBase() { return setting("VORLIX_RELAY_GLOBAL_BASE", VORLIX_RELAY_GLOBAL_BASE); }
QString relayChinaBase() { return setting("VORLIX_RELAY_CHINA_BASE", VORLIX_RELAY_CHINA_BASE); }
QString appleAuthBase() { return setting("VORLIX_APPLE_AUTH_BASE", VORLIX_APPLE_AUTH_BASE); }
QString googleAuthBase() { return setting("VORLIX_GOOGLE_AUTH_BASE", VORLIX_GOOGLE_AUTH_BASE); }
QString googleTokenBase() { return setting("VORLIX_GOOGLE_TOKEN_BASE", VORLIX_GOOGLE_TOKEN_BASE); }
QString websiteGlobalBase() { return setting("VORLIX_WEBSITE_GLOBAL_BASE", VORLIX_WEBSITE_GLOBAL_BASE); }
QString websiteChinaBase() { return setting("VORLIX_WEBSITE_CHINA_BASE", VORLIX_WEBSITE_CHINA_BASE); }

QString builtInAppleServicesId() { return QStringLiteral(VORLIX_APPLE_WEB_SERVICES_ID); }
QString builtInAppleRelayCallback() { return QStringLiteral(VORLIX_APPLE_WEB_RELAY_CALLBACK); }
QString builtInAppleAppScheme() { return QStringLiteral(VORLIX_APPLE_WEB_APP_SCHEME); }
QString builtInGoogleClientId() { return QStringLiteral(VORLIX_GOOGLE_OAUTH_CLIENT_ID); }
QString builtInGoogleRedirectScheme() { return QStringLiteral(VORLIX_GOOGLE_OAUTH_REDIRECT_SCHEME); }

std::optional<QString> webSignInSetting(const char *variable, const QString &builtIn)
{
    const QString fromEnv = qEnvironmentVariable(variable);
    if (!fromEnv.isEmpty())
        return fromEnv;
    if (!builtIn.isEmpty())
        return builtIn;
    return std::nullopt;
}

} // namespace AccountBuildSettings
