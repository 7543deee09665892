#pragma once

#include "RelayClientPart.h"

#include <RelayClientCore/ConversationTurn.h>

#include <QList>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <optional>

// A snapshot of a pane's conversation, taken from the relay's history
// stream. Part of RelayClient.
class RelayClientHistory : public RelayClientPart<RelayClientHistory> {
public:
    // The turns of the first "conversation-history" frame of the pane's stream.
    QCoro::Task<QList<ConversationTurn>>
    fetchConversationHistoryTurnsSnapshot(const QString &paneId, std::optional<int64_t> limit = std::nullopt,
                                          std::optional<int64_t> daemonId = std::nullopt) const;

protected:
    RelayClientHistory() = default;
};
