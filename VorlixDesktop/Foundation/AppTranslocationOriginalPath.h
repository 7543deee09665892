#pragma once

#include <QString>

#include <optional>

// Where an app the system moved to a randomised read-only place really lives.
// Linux never moves apps this way, so there is never an original path.
namespace AppTranslocationOriginalPath {

std::optional<QString> resolve(const QString &bundlePath);

} // namespace AppTranslocationOriginalPath
