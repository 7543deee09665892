/*
 * Sorts a failed answer into a kind and gives each kind its localisation key. Classification comes
 * first; when it yields none, the caller reads the card again and passes the state it found to the
 * re-read step, which always settles on a kind.
 */
#include "DecisionAnswerFailure.h"

#include <Foundation/RelayFailure.h>

namespace DecisionAnswerFailure {

QString textKey(Kind kind)
{
    switch (kind) {
    case Kind::Offline:
        return QStringLiteral("macos.inbox_view.decision_failure_offline");
    case Kind::AlreadyDecided:
        return QStringLiteral("macos.inbox_view.decision_failure_already_decided");
    case Kind::Withdrawn:
        return QStringLiteral("macos.inbox_view.decision_failure_withdrawn");
    case Kind::Expired:
        return QStringLiteral("macos.inbox_view.decision_failure_expired");
    case Kind::Timeout:
        return QStringLiteral("macos.inbox_view.decision_failure_timeout");
    case Kind::Unavailable:
        return QStringLiteral("macos.inbox_view.decision_failure_unavailable");
    }
    return QStringLiteral("macos.inbox_view.decision_failure_unavailable");
}

std::optional<Kind> classify(const RelayFailure &failure)
{
    const QString reason = failure.reason().value_or(QString());
    // A refusal is judged by its reason before offline and timeout are considered. A failure
    // without a reason has an empty one here and matches none of the names.
    if (failure.isRefused()) {
        if (reason == QLatin1String("decision_expired"))
            return Kind::Expired;
        // A status 400 whose message contains "not open" counts the same as the named reasons.
        if (reason == QLatin1String("decision_already_decided") || reason == QLatin1String("decision_withdrawn")
            || reason == QLatin1String("decision_not_open")
            || (failure.isStatus(400) && failure.message().contains(QLatin1String("not open"))))
            return std::nullopt;
        return Kind::Unavailable;
    }
    if (failure.isOffline())
        return Kind::Offline;
    if (failure.isTimeout())
        return Kind::Timeout;
    return Kind::Unavailable;
}

// An empty state, like a card still open, equals neither value and ends as Unavailable.
Kind afterReread(std::optional<InboxDecision::State> state)
{
    if (state == InboxDecision::State::Decided)
        return Kind::AlreadyDecided;
    if (state == InboxDecision::State::Withdrawn)
        return Kind::Withdrawn;
    return Kind::Unavailable;
}

} // namespace DecisionAnswerFailure
