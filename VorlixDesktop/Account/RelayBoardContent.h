#pragma once

#include "RelayAccountStore.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// What the account board page shows: the account's board, this computer's
// local board, the checking card, or one of the prompts. A relay that cannot
// be reached, or that refuses the check for another reason than the session
// (its words shown), keeps the stored token and gets a prompt with a retry;
// only the relay refusing the token reads as an expired session.
namespace RelayBoardContent {
Q_NAMESPACE
QML_ELEMENT

enum class Kind { AccountBoard, LocalBoard, Checking, Unreachable, Refused, Expired, Failed, SignInPrompt };
Q_ENUM_NS(Kind)

struct Inputs {
    RelayAccountStore::AuthKind auth = RelayAccountStore::AuthKind::LoggedOut;
    RelayAccountStore::FailureKind failure = RelayAccountStore::FailureKind::Other;
    bool sessionSignedIn = false;
    bool tokenStored = false;
    // A design preview: no local board, no signed-in gate.
    bool isPreview = false;
};

Kind decide(const Inputs &inputs);

} // namespace RelayBoardContent
