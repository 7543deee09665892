/*
 * Wraps an optional card as a read-only QML value. The getters test for the card first, so a view
 * can bind to an item without one and get empty or false answers. Optional texts come as a pair, a
 * has-property and a string, because the string alone reads the same for missing and empty. The
 * lists and the kind's look are computed in the source file at each read.
 */
#pragma once

#include "CardArtifactItem.h"
#include "CardFactItem.h"
#include "CardOptionItem.h"
#include "CardSectionItem.h"
#include "ConversationCard.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// A structured card for views: its blocks, and its kind's colour, symbol and
// label (a localisation key with its arguments). `isValid` false for a
// message without a card. Outside text: show it as plain text.
class ConversationCardItem {
    Q_GADGET
    QML_VALUE_TYPE(conversationCard)
    Q_PROPERTY(bool isValid READ isValid)
    Q_PROPERTY(bool isDecision READ isDecision)
    Q_PROPERTY(bool isOpenDecision READ isOpenDecision)
    Q_PROPERTY(int kindTone READ kindToneValue)
    Q_PROPERTY(QString kindSymbol READ kindSymbol)
    Q_PROPERTY(QString kindLabelKey READ kindLabelKey)
    Q_PROPERTY(QStringList kindLabelArguments READ kindLabelArguments)
    Q_PROPERTY(bool hasTitle READ hasTitle)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(bool hasTitleDetail READ hasTitleDetail)
    Q_PROPERTY(QString titleDetail READ titleDetail)
    Q_PROPERTY(bool hasSummary READ hasSummary)
    Q_PROPERTY(QString summary READ summary)
    Q_PROPERTY(QList<CardSectionItem> sections READ sections)
    Q_PROPERTY(QList<CardFactItem> facts READ facts)
    Q_PROPERTY(QList<CardArtifactItem> artifacts READ artifacts)
    Q_PROPERTY(QList<CardOptionItem> options READ options)
    Q_PROPERTY(bool hasFootnote READ hasFootnote)
    Q_PROPERTY(QString footnote READ footnote)
public:
    // Holds no card, so isValid is false.
    ConversationCardItem() = default;
    // Explicit, so a card does not turn into an item unnoticed; an empty optional is accepted and
    // gives the same item as the default constructor.
    explicit ConversationCardItem(std::optional<ConversationCard> card) : m_card(std::move(card)) {}

    bool isValid() const { return m_card.has_value(); }
    bool isDecision() const { return m_card && m_card->kind.type == ConversationCard::Type::Decision; }
    bool isOpenDecision() const { return m_card && m_card->isOpenDecision(); }
    Tone::Value kindTone() const;
    // The kindTone property reads this one: QML gets the tone as a plain int, while C++ callers
    // keep the enum.
    int kindToneValue() const { return int(kindTone()); }
    QString kindSymbol() const;
    QString kindLabelKey() const;
    QStringList kindLabelArguments() const;
    bool hasTitle() const { return m_card && m_card->title; }
    // Two steps fall back to an empty string: no card, and a card without a title.
    QString title() const { return m_card ? m_card->title.value_or(QString()) : QString(); }
    bool hasTitleDetail() const { return m_card && m_card->titleDetail; }
    QString titleDetail() const { return m_card ? m_card->titleDetail.value_or(QString()) : QString(); }
    bool hasSummary() const { return m_card && m_card->summary; }
    QString summary() const { return m_card ? m_card->summary.value_or(QString()) : QString(); }
    // Builds a new list at each call, so a caller that loops should keep the result.
    QList<CardSectionItem> sections() const;
    QList<CardFactItem> facts() const;
    QList<CardArtifactItem> artifacts() const;
    QList<CardOptionItem> options() const;
    bool hasFootnote() const { return m_card && m_card->footnote; }
    QString footnote() const { return m_card ? m_card->footnote.value_or(QString()) : QString(); }

    // The reference points into this item and must not outlive it.
    const std::optional<ConversationCard> &card() const { return m_card; }
    // The symbol of an artifact kind ("link" without one).
    static QString artifactSymbol(const std::optional<InboxPayload::Artifact::Kind> &kind);

    // Two items without a card are equal; otherwise the cards are compared in full.
    bool operator==(const ConversationCardItem &) const = default;

private:
    std::optional<ConversationCard> m_card;
};

Q_DECLARE_METATYPE(ConversationCardItem)
