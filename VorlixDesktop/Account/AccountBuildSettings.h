#pragma once

#include <QString>

#include <optional>

// Deployment settings of the account and relay code, fixed at build time.
// Each is overridden by the environment variable of the same name when that is
// set and not empty (read at every call), so tests can point them at loopback.
namespace AccountBuildSettings {

QString relayGlobalBase();   // VORLIX_RELAY_GLOBAL_BASE
QString relayChinaBase();    // VORLIX_RELAY_CHINA_BASE
QString appleAuthBase();     // VORLIX_APPLE_AUTH_BASE
QString googleAuthBase();    // VORLIX_GOOGLE_AUTH_BASE
QString googleTokenBase();   // VORLIX_GOOGLE_TOKEN_BASE
QString websiteGlobalBase(); // VORLIX_WEBSITE_GLOBAL_BASE: the product web site of the global relay
QString websiteChinaBase();  // VORLIX_WEBSITE_CHINA_BASE: the product web site of the China relay

// The bundle's values of the web sign-in settings (empty when not built in).
QString builtInAppleServicesId();
QString builtInAppleRelayCallback();
QString builtInAppleAppScheme();
QString builtInGoogleClientId();
QString builtInGoogleRedirectScheme();

// A web sign-in setting: the environment variable when set and not empty,
// else the built-in value, else none.
std::optional<QString> webSignInSetting(const char *variable, const QString &builtIn);

} // namespace AccountBuildSettings
