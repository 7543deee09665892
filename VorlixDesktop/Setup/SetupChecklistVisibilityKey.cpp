/*
 * Converts visibility keys to text and back, parsing by comparison with `rawValue`.
 */
#include "SetupChecklistVisibilityKey.h"

namespace SetupChecklistVisibilityKeys {

QString rawValue(SetupChecklistVisibilityKey key)
{
    // Any key other than `always` gets the second name, so a third key would need its own branch
    // here and a place in the list below.
    return key == SetupChecklistVisibilityKey::always ? QStringLiteral("always")
                                                      : QStringLiteral("desktopDeviceAuthorizationUnresolved");
}

std::optional<SetupChecklistVisibilityKey> fromRawValue(const QString &raw)
{
    for (SetupChecklistVisibilityKey key :
         {SetupChecklistVisibilityKey::always, SetupChecklistVisibilityKey::desktopDeviceAuthorizationUnresolved}) {
        if (rawValue(key) == raw)
            return key;
    }
    return std::nullopt;
}

} // namespace SetupChecklistVisibilityKeys
