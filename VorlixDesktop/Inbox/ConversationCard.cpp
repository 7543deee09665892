/*
 * Turns an inbox message into a card, or into nothing when it is no report, has no payload or
 * leaves nothing to show. The conversion picks the type, copies the common fields, then runs one
 * branch per type that drops text the card already shows elsewhere. A last pass shared by the
 * types removes empty values and decides whether enough is left. The early checks must stay ahead
 * of the branches, which read the decision, release and issue data without testing for them again.
 */
#include "ConversationCard.h"

namespace {

// The spaces count: text with a bare middle dot is neither split nor stripped.
const QString kDot = QStringLiteral(" \u00B7 ");

struct IssueState {
    QString label;
    bool confirmed = false;
};

// The part of a section's content before its first " · " (the whole content without one).
QString stateLabelOf(const QString &content)
{
    const qsizetype at = content.indexOf(kDot);
    return at < 0 ? content : content.left(at);
}

// Removes the prefix once at most and returns other text unchanged, so callers need not test
// first.
QString withoutLeading(const QString &text, const QString &prefix)
{
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

// Recognises an issue by signs that must agree: a key starting with "issue:", a first section with
// content, and a title that opens with that content's label and the dot. Content "Open · v2" and
// title "Open · Crash" give the label "Open"; title "Crash" gives none.
std::optional<IssueState> issueStateOf(const InboxPayload &payload, const std::optional<QString> &title)
{
    if (!payload.dedupKey || !payload.dedupKey->startsWith(QLatin1String("issue:")) || !title)
        return std::nullopt;
    if (!payload.sections || payload.sections->isEmpty() || !payload.sections->constFirst().content)
        return std::nullopt;
    const QString label = stateLabelOf(*payload.sections->constFirst().content);
    if (label.isEmpty() || !title->startsWith(label + kDot))
        return std::nullopt;
    // Only the end of the key decides this: "issue:7:confirmed" is confirmed, "issue:7" is not.
    return IssueState{label, payload.dedupKey->endsWith(QLatin1String(":confirmed"))};
}

bool isEmptyList(const auto &list)
{
    return !list || list->isEmpty();
}

} // namespace

QString ConversationCard::platformName(const QString &identifier)
{
    if (identifier == QLatin1String("macos"))
        return QStringLiteral("macOS");
    if (identifier == QLatin1String("ios"))
        return QStringLiteral("iOS");
    if (identifier == QLatin1String("android"))
        return QStringLiteral("Android");
    return identifier;
}

std::optional<ConversationCard> ConversationCard::from(const InboxMessage &message)
{
    if (message.kind != InboxMessage::MessageKind::Report || !message.payload)
        return std::nullopt;
    const InboxPayload &payload = *message.payload;
    // The decision branch below dereferences the decision, so a decision card without one stops
    // here.
    if (payload.card == InboxPayload::Card::Decision && !payload.decision)
        return std::nullopt;
    // A card type named by the payload wins; the issue signs are looked at only when there is
    // none.
    const std::optional<IssueState> issue = payload.card ? std::nullopt : issueStateOf(payload, message.title);
    // Without a card type or issue signs, a summary or sections alone do not make a card; it takes
    // facts or artifacts.
    if (!payload.card && !issue && isEmptyList(payload.facts) && isEmptyList(payload.artifacts))
        return std::nullopt;

    // Dropping sections without content here keeps the rule that a card section's content is never
    // empty.
    QList<Section> kept;
    for (const InboxPayload::PayloadSection &section : payload.sections.value_or(QList<InboxPayload::PayloadSection>{})) {
        if (section.content && !section.content->isEmpty())
            kept.append({section.heading, *section.content});
    }

    ConversationCard card;
    // A payload card that is neither decision nor progress needs release details to become a
    // Release; without them it is shown as a Report.
    if (!payload.card)
        card.kind.type = issue ? Type::Issue : Type::Report;
    else if (*payload.card == InboxPayload::Card::Decision)
        card.kind.type = Type::Decision;
    else if (*payload.card == InboxPayload::Card::Progress)
        card.kind.type = Type::Progress;
    else
        card.kind.type = payload.release ? Type::Release : Type::Report;

    card.title = message.title;
    card.summary = payload.summary;
    card.sections = kept;
    card.facts = payload.facts.value_or(QList<InboxPayload::Fact>{});
    card.footnote = payload.footnote;

    switch (card.kind.type) {
    case Type::Report:
        break;
    case Type::Progress:
        if (card.title)
            card.title = withoutLeading(*card.title, QStringLiteral("PROGRESS") + kDot);
        if (card.footnote == QStringLiteral("progress"))
            card.footnote.reset();
        break;
    case Type::Issue: {
        // The type is Issue only when the issue was recognised, which also guarantees the title
        // and the first section's content read below.
        card.kind.issueState = issue->label;
        card.kind.confirmed = issue->confirmed;
        card.title = withoutLeading(*message.title, issue->label + kDot);
        const QString firstContent = *payload.sections->constFirst().content;
        // With first content "Open · v2", a summary of "Open" or "Open · v2" says nothing new and
        // goes.
        if (card.summary && (*card.summary == issue->label || firstContent.startsWith(*card.summary)))
            card.summary.reset();
        QList<InboxPayload::Fact> facts;
        QList<Section> untitled;
        for (const Section &section : kept) {
            if (!section.heading) {
                untitled.append(section);
                continue;
            }
            // Only content equal to the first section's loses its label: "Open · v2" becomes the
            // fact value "v2". Content that is just "Open" repeats the state and gives no fact.
            QString value = section.content;
            if (value == firstContent)
                value = withoutLeading(value, issue->label + kDot);
            if (value.isEmpty() || value == issue->label)
                continue;
            facts.append({*section.heading, value, std::nullopt, std::nullopt});
        }
        // Facts made from headed sections go before the payload's own.
        card.facts = facts + card.facts;
        card.sections = untitled;
        break;
    }
    case Type::Decision: {
        const InboxDecision &decision = *payload.decision;
        card.title = decision.question;
        if (card.summary == decision.question)
            card.summary.reset();
        // The answer's key marks the chosen option in any state, but becomes the decided key only
        // when the state is Decided.
        const std::optional<QString> answered =
            decision.answer ? std::optional<QString>(decision.answer->k) : std::nullopt;
        switch (decision.state) {
        case InboxDecision::State::Open:
            card.kind.decision = DecisionState::Open;
            break;
        case InboxDecision::State::Decided:
            card.kind.decision = DecisionState::Decided;
            card.kind.decidedKey = answered;
            break;
        case InboxDecision::State::Withdrawn:
            card.kind.decision = DecisionState::Withdrawn;
            break;
        }
        for (const InboxDecision::Option &option : decision.options) {
            Option shown;
            shown.key = option.k;
            shown.label = option.label;
            if (option.why && !option.why->isEmpty())
                shown.why = option.why;
            shown.isRecommended = decision.recommended && *decision.recommended == option.k;
            shown.isChosen = answered && *answered == option.k;
            card.options.append(shown);
        }
        QList<Section> sections;
        for (const Section &section : kept) {
            // With an option key "A", a section headed "A) Ship now" is dropped because the option
            // list covers it; one headed "A/B test" stays, as does one without a heading.
            bool namesOption = false;
            for (const InboxDecision::Option &option : decision.options) {
                if (section.heading && section.heading->startsWith(option.k + QStringLiteral(") ")))
                    namesOption = true;
            }
            if (!namesOption)
                sections.append(section);
        }
        card.sections = sections;
        if (card.footnote
            && (*card.footnote == QLatin1String("reply with the letter") || card.footnote->startsWith(QLatin1String("Decided "))
                || card.footnote->startsWith(QStringLiteral("Withdrawn") + kDot)))
            card.footnote.reset();
        card.decisionDeadline = decision.deadline;
        if (decision.answer) {
            card.decisionAnsweredAtMs = decision.answer->atMs;
            card.decisionAnsweredDevice = decision.answer->device;
        }
        card.decisionWithdrawnWhy = decision.withdrawnWhy;
        break;
    }
    case Type::Release: {
        const InboxPayload::Release &release = *payload.release;
        card.kind.platform = platformName(release.platform);
        card.kind.releaseStateText = release.state;
        if (release.state == QLatin1String("released"))
            card.kind.releaseState = ReleaseState::Released;
        else if (release.state == QLatin1String("rolled-back"))
            card.kind.releaseState = ReleaseState::RolledBack;
        else
            card.kind.releaseState = ReleaseState::Other;
        card.title = release.version;
        card.titleDetail = release.build;
        // Version "2.1" and build "340" make "2.1 (340)", which the title and its detail already
        // show.
        if (card.summary == release.version + QStringLiteral(" (") + release.build + QStringLiteral(")"))
            card.summary.reset();
        // The sent state "rolled-back" is compared with facts as "rolled back"; an unknown state
        // is compared as sent.
        const QString stateShown = card.kind.releaseState == ReleaseState::Released     ? QStringLiteral("released")
                                   : card.kind.releaseState == ReleaseState::RolledBack ? QStringLiteral("rolled back")
                                                                                        : release.state;
        QList<InboxPayload::Fact> facts;
        for (const InboxPayload::Fact &fact : card.facts) {
            const QString label = fact.label.toLower();
            const QString value = fact.value.toLower();
            // Label and value must both match, ignoring case: a "Platform" fact of "ios" goes on
            // an iOS release, while a "Platform" fact of "Android" stays.
            const bool repeats = (label == QLatin1String("platform") && value == card.kind.platform.toLower())
                                 || (label == QLatin1String("version") && value == release.version.toLower())
                                 || (label == QLatin1String("build") && value == release.build.toLower())
                                 || (label == QLatin1String("state") && value == stateShown.toLower());
            if (!repeats)
                facts.append(fact);
        }
        card.facts = facts;
        if (card.footnote == release.state)
            card.footnote.reset();
        break;
    }
    }

    if (card.summary && card.summary->isEmpty())
        card.summary.reset();
    // Runs after the switch because the issue and release branches rebuild the list.
    QList<InboxPayload::Fact> facts;
    for (const InboxPayload::Fact &fact : card.facts) {
        if (!fact.value.isEmpty())
            facts.append(fact);
    }
    card.facts = facts;
    for (const InboxPayload::Artifact &artifact : payload.artifacts.value_or(QList<InboxPayload::Artifact>{})) {
        if (!artifact.label.isEmpty() || !artifact.ref.isEmpty())
            card.artifacts.append(artifact);
    }

    // A title alone is enough for these types only. A progress note or report with just a title
    // gets no card, and a footnote alone never earns one.
    const bool titled = card.kind.type == Type::Decision || card.kind.type == Type::Issue
                        || card.kind.type == Type::Release;
    const bool hasSomething = card.summary || !card.sections.isEmpty() || !card.facts.isEmpty()
                              || !card.artifacts.isEmpty() || (titled && card.title && !card.title->isEmpty());
    if (!hasSomething)
        return std::nullopt;
    if (card.footnote && card.footnote->isEmpty())
        card.footnote.reset();
    return card;
}
