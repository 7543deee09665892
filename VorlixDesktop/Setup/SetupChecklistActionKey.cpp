/*
 * Converts action keys to their text names and back, with the switch as the single source of the
 * names.
 */
#include "SetupChecklistActionKey.h"

namespace SetupChecklistActionKeys {

QString rawValue(SetupChecklistActionKey key)
{
    switch (key) {
    case SetupChecklistActionKey::openAccountSignIn: return QStringLiteral("openAccountSignIn");
    case SetupChecklistActionKey::openMacAuthorizationRecovery: return QStringLiteral("openMacAuthorizationRecovery");
    case SetupChecklistActionKey::openMacRegistration: return QStringLiteral("openMacRegistration");
    case SetupChecklistActionKey::openTerminalToolSetup: return QStringLiteral("openTerminalToolSetup");
    }
    return {};
}

std::optional<SetupChecklistActionKey> fromRawValue(const QString &raw)
{
    // Searches by comparing exact, case-sensitive names, so a new key needs both a case in the
    // switch and an entry in `all`; if left out of `all`, its name would give none here.
    for (SetupChecklistActionKey key : all) {
        if (rawValue(key) == raw)
            return key;
    }
    return std::nullopt;
}

} // namespace SetupChecklistActionKeys
