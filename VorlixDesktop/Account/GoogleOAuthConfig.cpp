/*
 * Holds one process-wide Google sign-in configuration. The first use of current() or setCurrent()
 * runs load(), and the result then stays until setCurrent() replaces it, even if the environment
 * changes.
 */
#include "GoogleOAuthConfig.h"

#include "AccountBuildSettings.h"

namespace {

std::optional<GoogleOAuthConfig> &googleConfigStorage()
{
    static std::optional<GoogleOAuthConfig> config = GoogleOAuthConfig::load();
    return config;
}

} // namespace

const std::optional<GoogleOAuthConfig> &GoogleOAuthConfig::current()
{
    return googleConfigStorage();
}

void GoogleOAuthConfig::setCurrent(std::optional<GoogleOAuthConfig> config)
{
    googleConfigStorage() = std::move(config);
}

std::optional<GoogleOAuthConfig> GoogleOAuthConfig::load()
{
    const auto clientId = AccountBuildSettings::webSignInSetting("GOOGLE_OAUTH_CLIENT_ID", AccountBuildSettings::builtInGoogleClientId());
    // A missing client id means no configuration at all, whereas a missing redirect scheme falls
    // back to defaultScheme.
    if (!clientId)
        return std::nullopt;
    const auto scheme = AccountBuildSettings::webSignInSetting("GOOGLE_OAUTH_REDIRECT_SCHEME", AccountBuildSettings::builtInGoogleRedirectScheme());
    return GoogleOAuthConfig{*clientId, scheme.value_or(QString::fromLatin1(defaultScheme))};
}
