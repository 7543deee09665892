/*
 * Maps the sign-in state to the page's content by the first rule that matches, so the order of the
 * checks settles overlapping cases.
 */
#include "RelayBoardContent.h"

namespace RelayBoardContent {

Kind decide(const Inputs &in)
{
    using Auth = RelayAccountStore::AuthKind;
    using Failure = RelayAccountStore::FailureKind;
    if (in.auth == Auth::Authenticated && (in.isPreview || in.sessionSignedIn))
        return Kind::AccountBoard;
    // Without a stored token even a failed sign-in shows the local board; the failure prompts
    // below need a token or a preview.
    if (!in.isPreview && !in.tokenStored)
        return Kind::LocalBoard;
    if (in.auth == Auth::CheckingStoredSession)
        return Kind::Checking;
    if (in.auth != Auth::Failed)
        return Kind::SignInPrompt;
    switch (in.failure) {
    case Failure::RelayUnreachable:
        return Kind::Unreachable;
    case Failure::RelayRefused:
        return Kind::Refused;
    case Failure::SessionExpired:
        return Kind::Expired;
    case Failure::Other:
        break;
    }
    return Kind::Failed;
}

} // namespace RelayBoardContent
