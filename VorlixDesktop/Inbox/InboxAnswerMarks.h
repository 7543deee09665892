#pragma once

#include "DecisionAnswerFailure.h"
#include "InboxDecisionRef.h"

#include <QHash>
#include <QSet>

// The decision answers of one Inbox page as its cards show them: the ones
// being posted, the ones that failed and why, and an epoch raised when an
// answer goes out and when its outcome comes back. A page of messages or of
// open decisions fetched across an epoch change is stale (it may show an
// answered card open again) and is not applied.
struct InboxAnswerMarks {
    QSet<InboxDecisionRef> answering;
    QHash<InboxDecisionRef, DecisionAnswerFailure::Kind> failures;
    quint64 epoch = 0;

    std::optional<DecisionAnswerFailure::Kind> failureOf(const InboxDecisionRef &ref) const
    {
        const auto found = failures.constFind(ref);
        return found != failures.constEnd() ? std::optional(*found) : std::nullopt;
    }
};
