#include "AppleWebConfig.h"

#include "AccountBuildSettings.h"

namespace {

std::optional<AppleWebConfig> &storage()
{
    static std::optional<AppleWebConfig> config = AppleWebConfig::load();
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

const std::optional<AppleWebConfig> &AppleWebConfig::current()
{
    return storage();
}

void AppleWebConfig::setCurrent(std::optional<AppleWebConfig> config)
{
    storage() = std::move(config);
}

std::optional<AppleWebConfig> AppleWebConfig::load()
{
    const auto servicesId = lookUp("APPLE_WEB_SERVICES_ID", AccountBuildSettings::builtInAppleServicesId());
    const auto callback = lookUp("APPLE_WEB_RELAY_CALLBACK", AccountBuildSettings::builtInAppleRelayCallback());
    if (!servicesId || !callback)
        return std::nullopt;
    const auto scheme = lookUp("APPLE_WEB_APP_SCHEME", AccountBuildSettings::builtInAppleAppScheme());
    return AppleWebConfig{*servicesId, *callback, scheme.value_or(QString::fromLatin1(defaultScheme))};
}
