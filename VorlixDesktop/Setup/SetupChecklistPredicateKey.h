#pragma once

#include <QString>

#include <optional>

// The fact a checklist row tests. Raw values are the case names.
enum class SetupChecklistPredicateKey {
    desktopAccountValidated,
    desktopDeviceAuthorized,
    desktopDaemonIdentityMatched,
    daemonTmuxAvailable,
};

namespace SetupChecklistPredicateKeys {

inline constexpr SetupChecklistPredicateKey all[] = {
    SetupChecklistPredicateKey::desktopAccountValidated, SetupChecklistPredicateKey::desktopDeviceAuthorized,
    SetupChecklistPredicateKey::desktopDaemonIdentityMatched, SetupChecklistPredicateKey::daemonTmuxAvailable};

QString rawValue(SetupChecklistPredicateKey key);
std::optional<SetupChecklistPredicateKey> fromRawValue(const QString &raw);

} // namespace SetupChecklistPredicateKeys
