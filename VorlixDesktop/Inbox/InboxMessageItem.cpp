/*
 * Works out a message row's marker, jump target and decision block once, at construction, so the
 * getters only read stored values.
 */
#include "InboxMessageItem.h"

#include <RelayClientCore/InboxAnswerMarker.h>

InboxMessageItem::InboxMessageItem(const InboxMessage &message, const Context &context)
    : m_message(message), m_card(ConversationCard::from(message))
{
    m_sender = message.agentDisplay.value_or(context.sourceName);
    // Without a marker the label key stays empty, which is what hasMarker() tests.
    if (const auto marker = InboxAnswerMarker::marker(message)) {
        m_markerLabelKey = marker->labelKey;
        m_markerSymbol = marker->systemImage;
        m_markerTone = int(marker->tone);
    }
    if (context.loaded)
        m_jumpTarget = InboxAnswerMarker::jumpTarget(message, *context.loaded);
    m_isAnswering = context.isAnswering;
    // Other messages keep a default block. An unset time falls back to the current one.
    if (m_card.card() && m_card.isDecision())
        m_block = DecisionBlockState::make(*m_card.card(), context.canChoose, context.failure,
                                           context.now.isValid() ? context.now : QDateTime::currentDateTime());
}

QList<CardSectionItem> InboxMessageItem::sections() const
{
    QList<CardSectionItem> items;
    // Absent sections give an empty list.
    if (hasPayload() && m_message->payload->sections) {
        for (const InboxPayload::PayloadSection &section : *m_message->payload->sections)
            items.append(CardSectionItem(section.heading, section.content));
    }
    return items;
}
