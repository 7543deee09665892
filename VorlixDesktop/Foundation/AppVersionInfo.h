#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The version facts the app is built with ("CFBundleShortVersionString",
// "CFBundleVersion", "VorlixBuildChannel", "VorlixBuildSHA", "VorlixBuildTime",
// "CFBundleIdentifier"), fixed when the app is built.
namespace AppVersionInfo {

// The revision and time of the build, set by the app's build stamp before
// main() runs; empty texts are left out of the dictionary.
void setBuildStamp(const char *sha, const char *time);

// The app's information dictionary: only the facts the build stated.
QVariantMap infoDictionary();

QString version();
QString build();
QString buildChannel();   // empty unless the build states one
QString buildSHA();
QString buildTime();
QString versionLabel();   // "2.1 (57)", or empty without a version
std::optional<QString> buildMarker();  // "<sha> <time>", "<sha>", or none
std::optional<QString> bundleIdentifier();

// The same over a given dictionary.
QString version(const QVariantMap &info);
QString build(const QVariantMap &info);
QString buildChannel(const QVariantMap &info);
QString buildSHA(const QVariantMap &info);
QString buildTime(const QVariantMap &info);
QString versionLabel(const QVariantMap &info);
std::optional<QString> buildMarker(const QVariantMap &info);

} // namespace AppVersionInfo
