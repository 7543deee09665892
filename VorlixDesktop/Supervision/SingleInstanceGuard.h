#pragma once

#include <QString>

#include <optional>

// Where a development copy of the app runs: a home of its own, derived from
// where the copy lies, never the production home or a folder inside it.
namespace SingleInstanceGuard {

// The development-home root of `homeDirectory` followed by the first 12 bytes
// of the SHA-256 of `bundlePath`, as 24 lowercase hex digits.
QString defaultDevHome(const QString &bundlePath, const QString &homeDirectory);
// The explicit home (standardized) unless it is empty, the real home or
// inside it; then the default home.
QString isolatedHome(const std::optional<QString> &explicitHome, const QString &realHome,
                     const QString &defaultHome);

} // namespace SingleInstanceGuard
