#pragma once

#include "CardSectionItem.h"
#include "ConversationCardItem.h"
#include "DecisionAnswerFailure.h"
#include "DecisionBlockState.h"

#include <UiKit/BoundedText.h>
#include <RelayClientCore/InboxMessage.h>

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One message of the open thread as its row draws it: a card when it has
// one, else a bubble with its payload, failure line and answer marker; where
// it jumps to; and, for a decision card, the answer in flight or the last
// failure and what its block shows. Outside text: show it as plain text.
class InboxMessageItem {
    Q_GADGET
    QML_VALUE_TYPE(inboxMessage)
    Q_PROPERTY(bool isValid READ isValid)
    Q_PROPERTY(double messageId READ messageId)
    Q_PROPERTY(bool hasTitle READ hasTitle)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString body READ body)
    // The title, body and summary as a view lays them out: bounded.
    Q_PROPERTY(BoundedText titleText READ titleText)
    Q_PROPERTY(BoundedText bodyText READ bodyText)
    Q_PROPERTY(BoundedText summaryText READ summaryText)
    Q_PROPERTY(bool isReport READ isReport)
    Q_PROPERTY(bool isOutgoing READ isOutgoing)
    Q_PROPERTY(bool isFailed READ isFailed)
    Q_PROPERTY(bool hasPayload READ hasPayload)
    Q_PROPERTY(bool hasSummary READ hasSummary)
    Q_PROPERTY(QString summary READ summary)
    Q_PROPERTY(QList<CardSectionItem> sections READ sections)
    Q_PROPERTY(ConversationCardItem card READ card)
    Q_PROPERTY(double createdAtMs READ createdAtMs)
    Q_PROPERTY(QString sender READ sender)
    Q_PROPERTY(bool hasMarker READ hasMarker)
    Q_PROPERTY(QString markerLabelKey READ markerLabelKey)
    Q_PROPERTY(QString markerSymbol READ markerSymbol)
    Q_PROPERTY(int markerTone READ markerTone)
    Q_PROPERTY(bool hasJumpTarget READ hasJumpTarget)
    Q_PROPERTY(double jumpTargetId READ jumpTargetId)
    Q_PROPERTY(bool isAnswering READ isAnswering)
    Q_PROPERTY(DecisionBlockState decisionBlock READ decisionBlock)
public:
    struct Context {
        // The thread's loaded messages (for jump targets).
        const QList<InboxMessage> *loaded = nullptr;
        // The thread's title, shown when the message names no agent.
        QString sourceName;
        bool isAnswering = false;
        std::optional<DecisionAnswerFailure::Kind> failure;
        // Whether a decision card can be answered from here.
        bool canChoose = true;
        QDateTime now;
    };

    InboxMessageItem() = default;
    InboxMessageItem(const InboxMessage &message, const Context &context);

    bool isValid() const { return m_message.has_value(); }
    double messageId() const { return m_message ? m_message->id : 0; }
    bool hasTitle() const { return m_message && m_message->title && !m_message->title->isEmpty(); }
    QString title() const { return m_message ? m_message->title.value_or(QString()) : QString(); }
    QString body() const { return m_message ? m_message->body : QString(); }
    BoundedText titleText() const { return BoundedText(title()); }
    BoundedText bodyText() const { return BoundedText(body()); }
    BoundedText summaryText() const { return BoundedText(summary()); }
    bool isReport() const { return m_message && m_message->kind == InboxMessage::MessageKind::Report; }
    bool isOutgoing() const { return m_message && m_message->direction == InboxMessage::Direction::Out; }
    bool isFailed() const { return m_message && m_message->isFailed; }
    bool hasPayload() const { return m_message && m_message->payload; }
    bool hasSummary() const { return hasPayload() && m_message->payload->summary; }
    QString summary() const { return hasSummary() ? *m_message->payload->summary : QString(); }
    QList<CardSectionItem> sections() const;
    ConversationCardItem card() const { return m_card; }
    double createdAtMs() const { return m_message ? m_message->createdAtMs : 0; }
    QString sender() const { return m_sender; }
    bool hasMarker() const { return !m_markerLabelKey.isEmpty(); }
    QString markerLabelKey() const { return m_markerLabelKey; }
    QString markerSymbol() const { return m_markerSymbol; }
    // 0 muted, 1 attention, 2 error.
    int markerTone() const { return m_markerTone; }
    bool hasJumpTarget() const { return m_jumpTarget.has_value(); }
    double jumpTargetId() const { return m_jumpTarget.value_or(0); }
    bool isAnswering() const { return m_isAnswering; }
    DecisionBlockState decisionBlock() const { return m_block; }

    const std::optional<InboxMessage> &message() const { return m_message; }

    bool operator==(const InboxMessageItem &) const = default;

private:
    std::optional<InboxMessage> m_message;
    ConversationCardItem m_card;
    QString m_sender;
    QString m_markerLabelKey;
    QString m_markerSymbol;
    int m_markerTone = 0;
    std::optional<double> m_jumpTarget;
    bool m_isAnswering = false;
    DecisionBlockState m_block;
};

Q_DECLARE_METATYPE(InboxMessageItem)
