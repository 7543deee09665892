#pragma once

#include <QString>

#include <optional>

// Settings of the web sign-in with Apple: each from its environment variable
// when set and not empty, else the build's value, else none.
struct AppleWebConfig {
    QString servicesId;     // APPLE_WEB_SERVICES_ID; sent as "client_id"
    QString relayCallback;  // APPLE_WEB_RELAY_CALLBACK; sent as "redirect_uri"
    QString appScheme;      // APPLE_WEB_APP_SCHEME; "com.quindarvel.vorlix-status" by default

    static constexpr char defaultScheme[] = "com.quindarvel.vorlix-status";

    // Computed on first use; replaceable.
    static const std::optional<AppleWebConfig> &current();
    static void setCurrent(std::optional<AppleWebConfig> config);
    // Computes the settings afresh from the environment and the build.
    static std::optional<AppleWebConfig> load();

    bool operator==(const AppleWebConfig &) const = default;
};
