#include "AppVersionFacts.h"

#include <QCoreApplication>

namespace AppVersionFacts {

std::optional<QString> versionIfKnown()
{
    const QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        return std::nullopt;
    return version;
}

std::optional<QString> buildIfKnown()
{
    // This build carries no separate build number yet.
    return std::nullopt;
}

} // namespace AppVersionFacts
