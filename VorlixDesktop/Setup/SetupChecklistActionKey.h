#pragma once

#include <QString>

#include <optional>

// The action a checklist row offers. Raw values are the case names.
enum class SetupChecklistActionKey {
    openAccountSignIn,
    openMacAuthorizationRecovery,
    openMacRegistration,
    openTerminalToolSetup,
};

namespace SetupChecklistActionKeys {

inline constexpr SetupChecklistActionKey all[] = {
    SetupChecklistActionKey::openAccountSignIn, SetupChecklistActionKey::openMacAuthorizationRecovery,
    SetupChecklistActionKey::openMacRegistration, SetupChecklistActionKey::openTerminalToolSetup};

QString rawValue(SetupChecklistActionKey key);
std::optional<SetupChecklistActionKey> fromRawValue(const QString &raw);

} // namespace SetupChecklistActionKeys
