/*
 * Ignores the path it is given and answers none.
 */
#include "AppTranslocationOriginalPath.h"

namespace AppTranslocationOriginalPath {

std::optional<QString> resolve(const QString &bundlePath)
{
    Q_UNUSED(bundlePath);
    return std::nullopt;
}

} // namespace AppTranslocationOriginalPath
