#include "GoogleOAuthConfig.h"

#include "AccountBuildSettings.h"

namespace {

std::optional<GoogleOAuthConfig> &storage()
{
    static std::optional<GoogleOAuthConfig> config = GoogleOAuthConfig::load();
    return config;
}

std::optional<QString> lookUp(const char *variable, const QString &builtIn)
{
    const QString fromEnv = qEnvironmentVariable(variable);
    if (!fromEnv.isEmpty())
        return fromEnv;
    if (!builtIn.isEmpty())
        return builtIn;
    return std::nullopt;
}

} // namespace

const std::optional<GoogleOAuthConfig> &GoogleOAuthConfig::current()
{
    return storage();
}

void GoogleOAuthConfig::setCurrent(std::optional<GoogleOAuthConfig> config)
{
    storage() = std::move(config);
}

std::optional<GoogleOAuthConfig> GoogleOAuthConfig::load()
{
    const auto clientId = lookUp("GOOGLE_OAUTH_CLIENT_ID", AccountBuildSettings::builtInGoogleClientId());
    if (!clientId)
        return std::nullopt;
    const auto scheme = lookUp("GOOGLE_OAUTH_REDIRECT_SCHEME", AccountBuildSettings::builtInGoogleRedirectScheme());
    return GoogleOAuthConfig{*clientId, scheme.value_or(QString::fromLatin1(defaultScheme))};
}
