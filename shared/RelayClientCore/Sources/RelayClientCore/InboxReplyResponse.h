#pragma once

#include <RelayClientCore/InboxMessage.h>
#include <WireCore/JsonReader.h>

#include <optional>

// The stored message the relay returns for a posted reply or an answered decision.
struct InboxReplyResponse {
    InboxMessage message;
};

std::optional<InboxReplyResponse> readInboxReplyResponse(JsonReader &reader);
