/*
 * Decides whether a decision card can be answered now and which status line it shows. Both
 * functions take the time and zone from the caller and parse the same deadline text, so they agree
 * when given the same inputs.
 */
#include "DecisionBlockRules.h"

#include "DecisionDeadline.h"

#include <RelayClientCore/RelayClient.h>

namespace DecisionBlockRules {

namespace {

bool isExpired(std::optional<DecisionAnswerFailure::Kind> failure)
{
    return failure == DecisionAnswerFailure::Kind::Expired;
}

} // namespace

bool canAnswer(const ConversationCard &card, bool canChoose, std::optional<DecisionAnswerFailure::Kind> failure,
               const QDateTime &now, const QTimeZone &zone)
{
    if (!card.isOpenDecision() || !canChoose || isExpired(failure))
        return false;
    const auto deadline = DecisionDeadline::parse(card.decisionDeadline, zone);
    // A missing or unreadable deadline does not block an answer. At the exact deadline answering
    // is already closed, matching the Expired line below.
    return !deadline || *deadline > now;
}

// The first match wins: a recorded answer, then a withdrawal reason, then the deadline of an open
// card.
Server serverLine(const ConversationCard &card, std::optional<DecisionAnswerFailure::Kind> failure,
                  const QDateTime &now, const QTimeZone &zone)
{
    if (card.decisionAnsweredAtMs && !card.decisionAnsweredDevice)
        return {ServerLine::AnsweredAt, *card.decisionAnsweredAtMs, {}};
    // This computer sends its answers under one fixed device name.
    if (card.decisionAnsweredAtMs && card.decisionAnsweredDevice == RelayClient::decisionDeviceName)
        return {ServerLine::AnsweredHere, *card.decisionAnsweredAtMs, {}};
    if (card.decisionAnsweredAtMs && card.decisionAnsweredDevice)
        return {ServerLine::AnsweredAtDevice, *card.decisionAnsweredAtMs, *card.decisionAnsweredDevice};
    if (card.decisionWithdrawnWhy)
        return {ServerLine::WithdrawnWhy, 0, *card.decisionWithdrawnWhy};
    if (!card.isOpenDecision())
        return {};
    const auto deadline = DecisionDeadline::parse(card.decisionDeadline, zone);
    if (deadline && now >= *deadline && !isExpired(failure))
        return {ServerLine::Expired, 0, {}};
    // The failure itself already reports the expiry, so neither Expired nor Due is added to it.
    if (isExpired(failure))
        return {};
    if (deadline)
        return {ServerLine::Due, double(deadline->toMSecsSinceEpoch()), {}};
    // Passes the deadline on as sent when it cannot be parsed.
    if (card.decisionDeadline && DecisionDeadline::isUnparseable(card.decisionDeadline))
        return {ServerLine::DueUnreadable, 0, *card.decisionDeadline};
    return {};
}

} // namespace DecisionBlockRules
