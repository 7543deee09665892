#pragma once

#include "InboxDecisionRef.h"

#include <RelayClientCore/InboxMessage.h>

#include <QString>

// An unanswered decision card found in one of the account's threads.
struct OpenInboxDecision {
    QString slug;
    QString agentDisplay;
    InboxMessage message;

    // slug, ":" and the message id without fractional digits ("ops:7").
    QString id() const;
    InboxDecisionRef ref() const { return {slug, message.id}; }

    bool operator==(const OpenInboxDecision &) const = default;
};
