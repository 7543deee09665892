#pragma once

#include <RelayClientCore/ConversationTurn.h>
#include <WireCore/JsonReader.h>

#include <QList>
#include <QString>

#include <optional>

// One frame of the conversation event stream: "type" and "turns", both required.
struct HistoryFrame {
    QString type;
    QList<ConversationTurn> turns;
};

// One turn that is not a JSON object fails the frame.
std::optional<HistoryFrame> readHistoryFrame(JsonReader &reader);
