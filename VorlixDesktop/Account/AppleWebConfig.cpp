#include "AppleWebConfig.h"

#include "AccountBuildSettings.h"

namespace {

std::optional<AppleWebConfig> &appleConfigStorage()
{
    static std::optional<AppleWebConfig> config = AppleWebConfig::load();
    return config;
}

} // namespace

const std::optional<AppleWebConfig> &AppleWebConfig::current()
{
    return appleConfigStorage();
}

void AppleWebConfig::setCurrent(std::optional<AppleWebConfig> config)
{
    appleConfigStorage() = std::move(config);
}

std::optional<AppleWebConfig> AppleWebConfig::load()
{
    const auto servicesId = AccountBuildSettings::webSignInSetting("APPLE_WEB_SERVICES_ID", AccountBuildSettings::builtInAppleServicesId());
    const auto callback = AccountBuildSettings::webSignInSetting("APPLE_WEB_RELAY_CALLBACK", AccountBuildSettings::builtInAppleRelayCallback());
    if (!servicesId || !callback)
        return std::nullopt;
    const auto scheme = AccountBuildSettings::webSignInSetting("APPLE_WEB_APP_SCHEME", AccountBuildSettings::builtInAppleAppScheme());
    return AppleWebConfig{*servicesId, *callback, scheme.value_or(QString::fromLatin1(defaultScheme))};
}
