/*
 * Turns a card, the latest failure and a moment into the localisation keys and arguments that a
 * decision block shows. DecisionBlockRules decides whether the options can be picked and which
 * recorded line applies; the code here maps that line to a key, an argument list and an error
 * flag. The same `now` goes to the rules and to the time texts, so a result holds for that moment
 * and has to be made again as time passes.
 */
#include "DecisionBlockState.h"

#include "CardTimeText.h"
#include "DecisionBlockRules.h"

DecisionBlockState DecisionBlockState::make(const ConversationCard &card, bool canChoose,
                                            std::optional<DecisionAnswerFailure::Kind> failure, const QDateTime &now)
{
    DecisionBlockState state;
    state.m_canAnswer = DecisionBlockRules::canAnswer(card, canChoose, failure, now);
    // Set apart from the relay's line below, so a block can carry both; without a failure the key
    // stays empty.
    if (failure)
        state.m_failureKey = DecisionAnswerFailure::textKey(*failure);
    const DecisionBlockRules::Server server = DecisionBlockRules::serverLine(card, failure, now);
    using Line = DecisionBlockRules::ServerLine;
    switch (server.line) {
    case Line::None:
        break;
    case Line::AnsweredAt:
        state.m_serverKey = QStringLiteral("macos.inbox_view.decision_answered_at");
        state.m_serverArguments = {CardTimeText::text(server.timeMs, now)};
        break;
    // Arguments are positional: the time comes first, then the device.
    case Line::AnsweredAtDevice:
        state.m_serverKey = QStringLiteral("macos.inbox_view.decision_answered_at_device");
        state.m_serverArguments = {CardTimeText::text(server.timeMs, now), server.text};
        break;
    case Line::AnsweredHere:
        state.m_serverKey = QStringLiteral("inbox.decision.answered_here");
        state.m_serverArguments = {CardTimeText::text(server.timeMs, now)};
        break;
    case Line::WithdrawnWhy:
        state.m_serverKey = QStringLiteral("macos.inbox_view.decision_withdrawn_why");
        state.m_serverArguments = {server.text};
        break;
    case Line::Expired:
        state.m_serverKey = QStringLiteral("macos.inbox_view.decision_failure_expired");
        state.m_serverIsError = true;
        break;
    case Line::Due:
        state.m_serverKey = QStringLiteral("macos.inbox_view.decision_due");
        state.m_serverArguments = {CardTimeText::text(server.timeMs, now)};
        break;
    case Line::DueUnreadable:
        state.m_serverKey = QStringLiteral("macos.inbox_view.decision_due_unreadable");
        state.m_serverArguments = {server.text};
        state.m_serverIsError = true;
        break;
    }
    return state;
}
