#pragma once

#include <QList>
#include <QString>

#include <optional>

// The one step a page offers next to an explained relay error. The button
// title's text key is "relay_error.action." + the raw value in snake case.
enum class RelayErrorAction {
    FinishMacSetup,   // "finishMacSetup"
    RegisterThisMac,  // "registerThisMac"
    SignIn,           // "signIn"
    OpenDevices,      // "openDevices"
    TryAgain,         // "tryAgain"
};

QString relayErrorActionRawValue(RelayErrorAction action);
std::optional<RelayErrorAction> relayErrorActionFromRawValue(const QString &raw);
// Every case, in declaration order.
QList<RelayErrorAction> allRelayErrorActions();
