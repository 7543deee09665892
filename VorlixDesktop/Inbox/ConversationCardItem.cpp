/*
 * Translates a card into what a view draws: a tone, a symbol name, a localisation key with its
 * arguments, and lists of value items. Each method works from the held card at the time of the
 * call and keeps no result, and without a card it gives a muted tone or an empty value. The tone,
 * symbol, label and argument methods each switch over the same card type, so a new type or state
 * has to be added to them together.
 */
#include "ConversationCardItem.h"

using Type = ConversationCard::Type;
using DecisionState = ConversationCard::DecisionState;
using ReleaseState = ConversationCard::ReleaseState;

// An open decision warns because it still waits for an answer, and a withdrawn one is muted. An
// issue is an error until it is confirmed.
Tone::Value ConversationCardItem::kindTone() const
{
    if (!m_card)
        return Tone::Muted;
    const ConversationCard::Kind &kind = m_card->kind;
    switch (kind.type) {
    case Type::Decision:
        return kind.decision == DecisionState::Open      ? Tone::Warn
               : kind.decision == DecisionState::Decided ? Tone::Ok
                                                         : Tone::Muted;
    case Type::Release:
        return kind.releaseState == ReleaseState::Released     ? Tone::Ok
               : kind.releaseState == ReleaseState::RolledBack ? Tone::Error
                                                               : Tone::Muted;
    case Type::Issue:
        return kind.confirmed ? Tone::Ok : Tone::Error;
    case Type::Progress:
    case Type::Report:
        return Tone::Accent;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point at a new type.
    return Tone::Accent;
}

QString ConversationCardItem::kindSymbol() const
{
    if (!m_card)
        return {};
    const ConversationCard::Kind &kind = m_card->kind;
    switch (kind.type) {
    case Type::Decision:
        return kind.decision == DecisionState::Open      ? QStringLiteral("questionmark.circle.fill")
               : kind.decision == DecisionState::Decided ? QStringLiteral("checkmark.circle.fill")
                                                         : QStringLiteral("minus.circle.fill");
    case Type::Release:
        // Released and rolled back share the filled symbol; the tone is what sets them apart.
        return kind.releaseState == ReleaseState::Other ? QStringLiteral("shippingbox")
                                                        : QStringLiteral("shippingbox.fill");
    case Type::Issue:
        return QStringLiteral("ladybug");
    case Type::Progress:
        return QStringLiteral("chart.bar.doc.horizontal");
    case Type::Report:
        return QStringLiteral("doc.text");
    }
    return {};
}

// Returns a key, not text. The caller looks it up and fills in kindLabelArguments, so the two
// methods must choose by the same conditions.
QString ConversationCardItem::kindLabelKey() const
{
    if (!m_card)
        return {};
    const ConversationCard::Kind &kind = m_card->kind;
    switch (kind.type) {
    case Type::Decision:
        if (kind.decision == DecisionState::Open)
            return QStringLiteral("macos.inbox_view.card_kind_decision");
        if (kind.decision == DecisionState::Withdrawn)
            return QStringLiteral("macos.inbox_view.card_kind_withdrawn");
        // A decision can be decided with no recorded answer. The plain key is for that case, where
        // the argument list is empty too.
        return kind.decidedKey ? QStringLiteral("macos.inbox_view.card_kind_decided")
                               : QStringLiteral("macos.inbox_view.card_kind_decided_plain");
    case Type::Release:
        return kind.releaseState == ReleaseState::Released     ? QStringLiteral("macos.inbox_view.card_kind_released")
               : kind.releaseState == ReleaseState::RolledBack ? QStringLiteral("macos.inbox_view.card_kind_rolled_back")
                                                               : QStringLiteral("macos.inbox_view.card_kind_release_other");
    case Type::Issue:
        return QStringLiteral("macos.inbox_view.card_kind_issue");
    case Type::Progress:
        return QStringLiteral("macos.inbox_view.card_kind_progress");
    case Type::Report:
        return QStringLiteral("macos.inbox_view.card_kind_report");
    }
    return {};
}

// Order matters, since the arguments are a plain list: the platform comes first, then the state
// text. A released iOS build gives just "iOS"; one in state "beta" gives "iOS" and "beta", because
// its label key does not name the state.
QStringList ConversationCardItem::kindLabelArguments() const
{
    if (!m_card)
        return {};
    const ConversationCard::Kind &kind = m_card->kind;
    switch (kind.type) {
    case Type::Decision:
        // Both conditions are needed: an open or withdrawn decision passes nothing, and the key is
        // dereferenced only when present.
        return kind.decision == DecisionState::Decided && kind.decidedKey ? QStringList{*kind.decidedKey} : QStringList{};
    case Type::Release:
        return kind.releaseState == ReleaseState::Other ? QStringList{kind.platform, kind.releaseStateText}
                                                        : QStringList{kind.platform};
    case Type::Issue:
        return {kind.issueState};
    case Type::Progress:
    case Type::Report:
        return {};
    }
    return {};
}

QList<CardSectionItem> ConversationCardItem::sections() const
{
    QList<CardSectionItem> items;
    if (m_card) {
        // A card section's content is a plain string, so each item made here has content, while
        // its heading may be missing.
        for (const ConversationCard::Section &section : m_card->sections)
            items.append(CardSectionItem(section.heading, section.content));
    }
    return items;
}

// Maps the payload's tones to the view's and keeps the payload's order.
QList<CardFactItem> ConversationCardItem::facts() const
{
    QList<CardFactItem> items;
    if (!m_card)
        return items;
    for (const InboxPayload::Fact &fact : m_card->facts) {
        if (!fact.tone) {
            // The last argument records whether the sender gave a tone. Muted is a filler here, so
            // a fact without a tone stays distinct from one sent as Info.
            items.append(CardFactItem(fact.label, fact.value, Tone::Muted, false));
            continue;
        }
        // Info is also the result for a tone value outside the cases below.
        Tone::Value tone = Tone::Info;
        switch (*fact.tone) {
        case InboxPayload::Tone::Ok:
            tone = Tone::Ok;
            break;
        case InboxPayload::Tone::Warn:
            tone = Tone::Warn;
            break;
        case InboxPayload::Tone::Err:
            tone = Tone::Error;
            break;
        case InboxPayload::Tone::Info:
            tone = Tone::Info;
            break;
        }
        items.append(CardFactItem(fact.label, fact.value, tone, true));
    }
    return items;
}

// An artifact without a kind and one of kind Link share a symbol, so the symbol cannot tell them
// apart.
QString ConversationCardItem::artifactSymbol(const std::optional<InboxPayload::Artifact::Kind> &kind)
{
    if (!kind)
        return QStringLiteral("link");
    switch (*kind) {
    case InboxPayload::Artifact::Kind::Path:
        return QStringLiteral("doc");
    case InboxPayload::Artifact::Kind::Commit:
        return QStringLiteral("arrow.triangle.branch");
    case InboxPayload::Artifact::Kind::Release:
        return QStringLiteral("shippingbox");
    case InboxPayload::Artifact::Kind::Task:
        return QStringLiteral("checklist");
    case InboxPayload::Artifact::Kind::Link:
        return QStringLiteral("link");
    }
    return QStringLiteral("link");
}

QList<CardArtifactItem> ConversationCardItem::artifacts() const
{
    QList<CardArtifactItem> items;
    if (m_card) {
        // The symbol is worked out here, so a view gets a finished name and needs no knowledge of
        // artifact kinds.
        for (const InboxPayload::Artifact &artifact : m_card->artifacts)
            items.append(CardArtifactItem(artifact.label, artifact.ref, artifactSymbol(artifact.kind)));
    }
    return items;
}

QList<CardOptionItem> ConversationCardItem::options() const
{
    QList<CardOptionItem> items;
    if (m_card) {
        // The recommended and chosen marks were set when the card was built; nothing is compared
        // again here.
        for (const ConversationCard::Option &option : m_card->options)
            items.append(CardOptionItem(option.key, option.label, option.why, option.isRecommended, option.isChosen));
    }
    return items;
}
