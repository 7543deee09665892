#pragma once

#include <QString>

#include <optional>

// The version facts crash and hang records carry: the app's version and build
// number, each absent when the app does not state it.
namespace AppVersionFacts {

std::optional<QString> versionIfKnown();
std::optional<QString> buildIfKnown();

inline QString version() { return versionIfKnown().value_or(QStringLiteral("unknown")); }
inline QString build() { return buildIfKnown().value_or(QStringLiteral("unknown")); }

} // namespace AppVersionFacts
