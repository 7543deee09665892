#pragma once

#include <RelayClientCore/ContentBlock.h>

#include <nlohmann/json_fwd.hpp>

#include <QList>
#include <QString>

#include <optional>

// One turn of a pane's agent conversation. Fields never fail on their own.
struct ConversationTurn {
    QString turnId;  // a fresh upper-case UUID when the relay sent none
    QString role = QStringLiteral("unknown");
    std::optional<QString> timestamp;
    QList<ContentBlock> blocks;

    const QString &id() const { return turnId; }

    bool operator==(const ConversationTurn &) const = default;
};

// A turn that is not a JSON object gives nothing.
std::optional<ConversationTurn> readConversationTurn(const nlohmann::json &value);
