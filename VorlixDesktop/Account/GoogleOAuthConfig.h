#pragma once

#include <QString>

#include <optional>

// Settings of the Google sign-in: each from its environment variable when set
// and not empty, else the build's value, else none.
struct GoogleOAuthConfig {
    QString clientId;        // GOOGLE_OAUTH_CLIENT_ID
    QString redirectScheme;  // GOOGLE_OAUTH_REDIRECT_SCHEME; "com.quindarvel.vorlix-status" by default

    static constexpr char defaultScheme[] = "com.quindarvel.vorlix-status";

    static const std::optional<GoogleOAuthConfig> &current();
    static void setCurrent(std::optional<GoogleOAuthConfig> config);
    static std::optional<GoogleOAuthConfig> load();

    bool operator==(const GoogleOAuthConfig &) const = default;
};
