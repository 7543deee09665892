#pragma once

#include <QString>

#include <optional>

// When a checklist row is meant to be shown. The page lists every row
// whatever its key; the key is part of the table.
enum class SetupChecklistVisibilityKey { always, desktopDeviceAuthorizationUnresolved };

namespace SetupChecklistVisibilityKeys {

QString rawValue(SetupChecklistVisibilityKey key);
std::optional<SetupChecklistVisibilityKey> fromRawValue(const QString &raw);

} // namespace SetupChecklistVisibilityKeys
