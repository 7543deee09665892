/*
 * Reads the version and build number from the AppVersionInfo dictionary. A missing key yields an
 * invalid QVariant, which fails the string check and so becomes none.
 */
#include "AppVersionFacts.h"

#include "AppVersionInfo.h"

#include <QVariant>

namespace AppVersionFacts {

namespace {

std::optional<QString> infoString(const char *key)
{
    const QVariant value = AppVersionInfo::infoDictionary().value(QLatin1String(key));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

std::optional<QString> versionIfKnown()
{
    return infoString("CFBundleShortVersionString");
}

std::optional<QString> buildIfKnown()
{
    return infoString("CFBundleVersion");
}

} // namespace AppVersionFacts
