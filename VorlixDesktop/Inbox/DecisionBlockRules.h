#pragma once

#include "ConversationCard.h"
#include "DecisionAnswerFailure.h"

#include <QDateTime>
#include <QTimeZone>

#include <optional>

// When a decision card may be answered, and which line under its options
// says what the relay has recorded: answered (with its time and device),
// withdrawn (with the reason), past its deadline, due, or a deadline that
// cannot be read. Pure; any thread.
namespace DecisionBlockRules {

enum class ServerLine { None, AnsweredAt, AnsweredAtDevice, AnsweredHere, WithdrawnWhy, Expired, Due, DueUnreadable };

struct Server {
    ServerLine line = ServerLine::None;
    double timeMs = 0;      // AnsweredAt, AnsweredAtDevice, AnsweredHere, Due
    QString text;           // the device, the reason, or the raw deadline
    bool operator==(const Server &) const = default;
};

// Open, answerable from here (`canChoose`), before its deadline (an
// unreadable deadline does not block) and not failed as expired.
bool canAnswer(const ConversationCard &card, bool canChoose, std::optional<DecisionAnswerFailure::Kind> failure,
               const QDateTime &now, const QTimeZone &zone = QTimeZone::systemTimeZone());

Server serverLine(const ConversationCard &card, std::optional<DecisionAnswerFailure::Kind> failure,
                  const QDateTime &now, const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace DecisionBlockRules
