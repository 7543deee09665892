/*
 * Converts predicate keys to text and back, with `rawValue` as the single source of the spellings.
 * The array `all` drives parsing and also `SetupChecklistDesktopFacts::unknown`, so a key left out
 * of it would neither parse nor start as `unknown`.
 */
#include "SetupChecklistPredicateKey.h"

namespace SetupChecklistPredicateKeys {

QString rawValue(SetupChecklistPredicateKey key)
{
    switch (key) {
    case SetupChecklistPredicateKey::desktopAccountValidated: return QStringLiteral("desktopAccountValidated");
    case SetupChecklistPredicateKey::desktopDeviceAuthorized: return QStringLiteral("desktopDeviceAuthorized");
    case SetupChecklistPredicateKey::desktopDaemonIdentityMatched: return QStringLiteral("desktopDaemonIdentityMatched");
    case SetupChecklistPredicateKey::daemonTmuxAvailable: return QStringLiteral("daemonTmuxAvailable");
    }
    return {};
}

std::optional<SetupChecklistPredicateKey> fromRawValue(const QString &raw)
{
    for (SetupChecklistPredicateKey key : all) {
        if (rawValue(key) == raw)
            return key;
    }
    return std::nullopt;
}

} // namespace SetupChecklistPredicateKeys
