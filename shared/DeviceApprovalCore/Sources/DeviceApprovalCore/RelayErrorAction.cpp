/*
 * Gives each action a fixed text and finds an action by comparing that text with each listed one.
 * The comparison is exact, so "signin" finds nothing.
 */
#include "RelayErrorAction.h"

QString relayErrorActionRawValue(RelayErrorAction action)
{
    switch (action) {
    case RelayErrorAction::FinishMacSetup: return QStringLiteral("finishMacSetup");
    case RelayErrorAction::RegisterThisMac: return QStringLiteral("registerThisMac");
    case RelayErrorAction::SignIn: return QStringLiteral("signIn");
    case RelayErrorAction::OpenDevices: return QStringLiteral("openDevices");
    case RelayErrorAction::TryAgain: return QStringLiteral("tryAgain");
    }
    return {};
}

std::optional<RelayErrorAction> relayErrorActionFromRawValue(const QString &raw)
{
    for (auto action : allRelayErrorActions()) {
        if (relayErrorActionRawValue(action) == raw)
            return action;
    }
    return std::nullopt;
}

QList<RelayErrorAction> allRelayErrorActions()
{
    // Kept by hand: an action left out here would still have a raw value, but
    // relayErrorActionFromRawValue() could not find it.
    return {RelayErrorAction::FinishMacSetup, RelayErrorAction::RegisterThisMac, RelayErrorAction::SignIn,
            RelayErrorAction::OpenDevices, RelayErrorAction::TryAgain};
}
